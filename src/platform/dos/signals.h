// Ctrl-Break and hang-up as the host delivers them (on Windows, dos/windows/signals.cpp: Ctrl-C,
// Ctrl-Break and the console's end stand for SIGINT and SIGTERM). SIGINT, SIGTERM and SIGQUIT are
// the Ctrl-Break of the local keyboard: the program ends with status 255 through the exit chain
// at the next console or keyboard operation (a program already ending ends at once with its own
// status). SIGHUP means the line hung up: every line reports its carrier gone from then on.
// SIGPIPE never kills the door; a broken line shows up as a failed write.
#pragma once

#include <cstddef>
#include <cstdint>

namespace signals {

void Install();

// Ends the program with status 255 when a Ctrl-Break is pending (called by console, keyboard
// and delay operations).
void CheckBreak();
bool BreakPending();
bool HangupSeen();

// A descriptor that becomes readable when a signal arrives (-1 before Install), so that a wait
// that sleeps in poll() cannot miss a signal that came just before it went to sleep. Drain
// empties it after the wait.
int WakeDescriptor();
void DrainWake();

// Linux only: a wait that sleeps in one read (platform/clock's wait, when the caller's line is all
// that can bring news). Every handler of a signal the program catches ends such a read, however
// close before it the signal came: while the read is asleep or about to begin, the handler puts
// a descriptor that cannot be read in the place of the one read, so the read, begun or restarted,
// returns at once (the place is the line's again before ReadUntilSignal returns).
// Woken: a handler ran since the last DrainWake.
bool Woken();
// A read of fd that sleeps until bytes come, the end of input, or a signal (then -1 with errno
// EINTR; so too when a signal came since the last DrainWake). spare is another descriptor of
// fd's open file, to put back in fd's place.
long ReadUntilSignal(int fd, int spare, void* buffer, std::size_t size);
// A signal at the time at (systime::Milliseconds; UINT64_MAX: none), which ends the read
// above (and any other wait in poll()); unchanged when at is the time already set. False when the
// host has no such timer.
bool WakeAt(std::uint64_t at);
// Ready input on fd (a listening socket) signals from now on (SIGIO), as a wake.
bool WakeOnInput(int fd);

// Tests: raise the conditions without a signal (they wake a wait as a signal would), and clear them.
void RaiseBreak();
void RaiseHangup();
void Reset();

}  // namespace signals
