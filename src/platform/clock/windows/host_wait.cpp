// The idle wait's sleep on Windows: one WaitForMultipleObjects over every handle watched. What a
// source names there is a waitable handle's value: an event that an overlapped read or write of a
// line sets when it completes, the console's input, the wake event of Ctrl-Break. A handle that
// is signalled after the wait is ready for whatever its source wanted.
#include "platform/clock/host_wait.h"

#include <windows.h>

#include <algorithm>

#include "platform/clock/event_wait.h"

namespace events {

void HostWait(std::vector<HostWatch>& watches, int timeoutMs) {
    HANDLE handles[MAXIMUM_WAIT_OBJECTS];
    const DWORD count = static_cast<DWORD>(std::min<std::size_t>(watches.size(), MAXIMUM_WAIT_OBJECTS));
    for (DWORD i = 0; i < count; ++i) handles[i] = LongToHandle(watches[i].descriptor);
    const DWORD timeout = timeoutMs < 0 ? INFINITE : static_cast<DWORD>(timeoutMs);
    if (count == 0)
        Sleep(timeout);
    else
        WaitForMultipleObjects(count, handles, FALSE, timeout);
    // The wait names only the first handle that is ready: every handle is looked at again.
    for (DWORD i = 0; i < count; ++i)
        watches[i].ready = WaitForSingleObject(handles[i], 0) == WAIT_OBJECT_0 ? watches[i].wanted : 0;
}

// Every wait is one WaitForMultipleObjects: a line's reads are overlapped already.
bool HostSleepsInRead(std::uint64_t) { return false; }

bool HostWoken() { return false; }

void HostSleepsInPoll() {}

}  // namespace events
