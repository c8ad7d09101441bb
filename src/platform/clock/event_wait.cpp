#include "platform/clock/event_wait.h"

#include <climits>
#include <cstdint>
#include <map>
#include <vector>

#include "platform/clock/host_wait.h"
#include "platform/clock/systime.h"
#include "platform/dos/signals.h"

namespace events {
namespace {

struct Entry {
    Source source;
    int pollIndex;
};

std::map<int, Source> sources;  // in the order they are prepared
int nextId = 1;
int nextFirstId = INT_MIN / 2;  // below every id of Add, never 0 or -1
int depth = 0;  // a service that waits again gets lists of its own

struct Lists {
    std::vector<Entry> entries;
    std::vector<HostWatch> fds;
};
Lists kept;  // kept between waits, so that a wait allocates nothing

void RunWait(std::uint64_t until, bool sleep) {
    Lists own;
    Lists& lists = depth == 0 ? kept : own;
    struct Depth {
        Depth() { ++depth; }
        ~Depth() { --depth; }  // also when a service ends the program (a test's end throws)
    } inside;
    std::vector<Entry>& entries = lists.entries;
    std::vector<HostWatch>& fds = lists.fds;
    entries.clear();
    fds.clear();
    // The one entry that may sleep in its own read, and whether all else that is watched signals.
    std::size_t sleeper = SIZE_MAX;
    bool restSignals = true;
    // Copy first: a service may add or remove sources.
    for (auto& [id, s] : sources) {
        short wanted = 0;
        int fd = s.prepare != nullptr ? s.prepare(s.context, &wanted) : -1;
        int index = -1;
        if (fd >= 0 && wanted != 0) {
            index = static_cast<int>(fds.size());
            if (wanted == (In | SleepsIn) && s.sleepIn != nullptr && sleeper == SIZE_MAX)
                sleeper = entries.size();
            else if (wanted != (In | Signalled))
                restSignals = false;
            fds.push_back(HostWatch{fd, static_cast<short>(wanted & ~(Signalled | SleepsIn)), 0});
        }
        if (s.wakeAt != nullptr) {
            std::uint64_t at = s.wakeAt(s.context);
            if (at < until) until = at;
        }
        entries.push_back(Entry{s, index});
    }
    const int wakeFd = signals::WakeDescriptor();
    if (wakeFd >= 0) fds.push_back(HostWatch{wakeFd, In, 0});

    const std::uint64_t now = systime::Milliseconds();
    if (signals::BreakPending()) sleep = false;
    short taken = 0;  // what the sleeper's read told
    bool signalled = false;
    if (systime::FakeClock()) {
        if (!fds.empty()) HostWait(fds, 0);
        if (sleep) systime::AdvanceFake(until == NoWake ? FakeIdleMs : until > now ? static_cast<std::uint32_t>(until - now) : 0);
    } else {
        int timeout = 0;
        if (sleep && until == NoWake)
            timeout = -1;
        else if (sleep && until > now)
            timeout = until - now > 3'600'000 ? 3'600'000 : static_cast<int>(until - now);
        bool slept = false;
        if (timeout != 0 && sleeper != SIZE_MAX && restSignals &&
            HostSleepsInRead(timeout < 0 ? NoWake : now + static_cast<std::uint64_t>(timeout))) {
            const Source& s = entries[sleeper].source;
            slept = s.sleepIn(s.context, &taken);
        }
        if (!slept) {
            if (timeout != 0) HostSleepsInPoll();
            if (!fds.empty() || timeout != 0) HostWait(fds, timeout);
        } else if (HostWoken()) {
            // What a poll() would have told besides: the signal's own news, a monitor that called.
            HostWait(fds, 0);
            signalled = true;
        }
    }
    systime::NoteWake();
    if (signalled || (wakeFd >= 0 && fds.back().ready != 0)) signals::DrainWake();

    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        short ready = e.pollIndex >= 0 ? fds[static_cast<std::size_t>(e.pollIndex)].ready : 0;
        if (i == sleeper) ready = static_cast<short>(ready | taken);
        if (e.source.service != nullptr) e.source.service(e.source.context, ready);
    }
}

// Every source's prepare, or only those added with AddFirst (their ids are below 0). Copied
// first: a prepare may add or remove sources. The copy is kept between flushes, as the wait's
// lists are, unless a prepare flushes again.
std::vector<Source> flushed;
int flushDepth = 0;

void PrepareSources(bool firstOnly) {
    std::vector<Source> own;
    std::vector<Source>& all = flushDepth == 0 ? flushed : own;
    struct Depth {
        Depth() { ++flushDepth; }
        ~Depth() { --flushDepth; }  // also when a prepare ends the program (a test's end throws)
    } inside;
    all.clear();
    for (auto& [id, s] : sources) {
        if (firstOnly && id >= 0) break;
        all.push_back(s);
    }
    for (const Source& s : all) {
        short wanted = 0;
        if (s.prepare != nullptr) s.prepare(s.context, &wanted);
    }
}

}  // namespace

int Add(const Source& source) {
    int id = nextId++;
    sources[id] = source;
    return id;
}

int AddFirst(const Source& source) {
    int id = nextFirstId++;
    sources[id] = source;
    return id;
}

void Remove(int id) { sources.erase(id); }

void WaitUntil(std::uint64_t until) { RunWait(until, true); }

void Wait(int maxMs) { RunWait(systime::Milliseconds() + static_cast<std::uint64_t>(maxMs > 0 ? maxMs : 0), true); }

void Poll() { RunWait(0, false); }

void Flush() { PrepareSources(false); }

void FlushFirst() { PrepareSources(true); }

void Reset() { sources.clear(); }

void WaitOne(int descriptor, short wanted, int maxMs) {
    std::vector<HostWatch> one;
    if (descriptor >= 0) one.push_back(HostWatch{descriptor, wanted, 0});
    HostWait(one, maxMs);
}

}  // namespace events
