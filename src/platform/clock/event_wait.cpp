#include "platform/clock/event_wait.h"

#include <climits>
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
    // Copy first: a service may add or remove sources.
    for (auto& [id, s] : sources) {
        short wanted = 0;
        int fd = s.prepare != nullptr ? s.prepare(s.context, &wanted) : -1;
        int index = -1;
        if (fd >= 0 && wanted != 0) {
            index = static_cast<int>(fds.size());
            fds.push_back(HostWatch{fd, wanted, 0});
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
    if (systime::FakeClock()) {
        if (!fds.empty()) HostWait(fds, 0);
        if (sleep) systime::AdvanceFake(until == NoWake ? FakeIdleMs : until > now ? static_cast<std::uint32_t>(until - now) : 0);
    } else {
        int timeout = 0;
        if (sleep && until == NoWake)
            timeout = -1;
        else if (sleep && until > now)
            timeout = until - now > 3'600'000 ? 3'600'000 : static_cast<int>(until - now);
        if (!fds.empty() || timeout != 0) HostWait(fds, timeout);
    }
    systime::NoteWake();
    if (wakeFd >= 0 && fds.back().ready != 0) signals::DrainWake();

    for (auto& e : entries) {
        short ready = e.pollIndex >= 0 ? fds[static_cast<std::size_t>(e.pollIndex)].ready : 0;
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
