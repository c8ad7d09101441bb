#include "platform/clock/event_wait.h"

#include <poll.h>

#include <map>
#include <vector>

#include "platform/clock/systime.h"

namespace events {
namespace {

std::map<int, Source> sources;
int nextId = 1;

void RunWait(int timeoutMs, bool advanceFake) {
    struct Entry {
        Source source;
        int pollIndex;
    };
    std::vector<Entry> entries;
    std::vector<pollfd> fds;
    // Copy first: a service may add or remove sources.
    for (auto& [id, s] : sources) {
        short wanted = 0;
        int fd = s.prepare != nullptr ? s.prepare(s.context, &wanted) : -1;
        int index = -1;
        if (fd >= 0 && wanted != 0) {
            index = static_cast<int>(fds.size());
            fds.push_back(pollfd{fd, wanted, 0});
        }
        entries.push_back(Entry{s, index});
    }
    bool fake = systime::FakeClock();
    int pollTimeout = fake ? 0 : (timeoutMs < 0 ? 0 : timeoutMs);
    if (!fds.empty() || pollTimeout > 0) poll(fds.data(), fds.size(), pollTimeout);
    if (fake && advanceFake && timeoutMs > 0) systime::AdvanceFake(static_cast<std::uint32_t>(timeoutMs));
    for (auto& e : entries) {
        short ready = e.pollIndex >= 0 ? fds[static_cast<std::size_t>(e.pollIndex)].revents : 0;
        if (e.source.service != nullptr) e.source.service(e.source.context, ready);
    }
}

}  // namespace

int Add(const Source& source) {
    int id = nextId++;
    sources[id] = source;
    return id;
}

void Remove(int id) { sources.erase(id); }

void Wait(int maxMs) { RunWait(maxMs, true); }
void Poll() { RunWait(0, false); }

void Reset() { sources.clear(); }

}  // namespace events
