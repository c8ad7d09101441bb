// The idle wait's sleep on Linux: one poll() over every descriptor watched, or one source's read
// that the signals and a timer end (platform/dos/signals.h).
#include "platform/clock/host_wait.h"

#include <poll.h>

#include "platform/clock/event_wait.h"
#include "platform/dos/signals.h"

namespace events {

static_assert(In == POLLIN && Out == POLLOUT && Error == POLLERR && Hangup == POLLHUP, "events are poll()'s");

void HostWait(std::vector<HostWatch>& watches, int timeoutMs) {
    static std::vector<pollfd> fds;  // kept from wait to wait, so that a wait allocates nothing
    fds.clear();
    for (const HostWatch& w : watches) fds.push_back(pollfd{w.descriptor, w.wanted, 0});
    poll(fds.data(), fds.size(), timeoutMs);
    for (std::size_t i = 0; i < watches.size(); ++i) watches[i].ready = fds[i].revents;
}

bool HostSleepsInRead(std::uint64_t at) { return signals::WakeDescriptor() >= 0 && signals::WakeAt(at); }

bool HostWoken() { return signals::Woken(); }

void HostSleepsInPoll() { signals::WakeAt(NoWake); }

}  // namespace events
