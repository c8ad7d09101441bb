// A caller who stops typing would hold the node for the whole time allowance: after the control
// file's INACTIVITY minutes without a key the run ends as at the time limit, and a minute before
// that (half-way, for a limit of one minute) the caller is warned on the bottom row. No limit is
// the default. Only a remote caller is watched; while the sysop chats, the caller is not idle.
#pragma once

#include <cstdint>

inline constexpr std::uint64_t NoInactivityDeadline = UINT64_MAX;

// A key from either side (and the end of start-up): the clock starts again, and a warning on
// the screen is taken away.
void InactivityKey();
// A pass of the key wait: the warning, or the end of the run, when its time has come.
void CheckInactivity();
// When CheckInactivity next has something to do, on systime::Milliseconds(), so that a wait can
// sleep until then; NoInactivityDeadline when nothing is watched.
std::uint64_t InactivityDeadline();
