// Inside the idle wait: the host's sleep over what the sources watch, with a side for each
// system (linux/host_wait.cpp: poll(); windows/host_wait.cpp: WaitForMultipleObjects). Only
// platform/clock includes this.
#pragma once

#include <cstdint>
#include <vector>

namespace events {

struct HostWatch {
    int descriptor;  // what the source's prepare named
    short wanted;    // events::In, Out
    short ready;     // filled in by the wait: what happened
};

// Sleeps until one of watches is ready or timeoutMs pass (-1: no limit; 0: only looks), then fills
// in ready for each.
void HostWait(std::vector<HostWatch>& watches, int timeoutMs);

// Sleeping in a source's read instead (event_wait.h). HostSleepsInRead: whether the host can, with
// a signal set for the time at (NoWake: none); HostWoken: whether a signal ended that read.
// HostSleepsInPoll: a sleep in HostWait follows, and the read's timer is not wanted.
bool HostSleepsInRead(std::uint64_t at);
bool HostWoken();
void HostSleepsInPoll();

}  // namespace events
