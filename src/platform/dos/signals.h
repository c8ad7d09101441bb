// Ctrl-Break and hang-up as Linux delivers them. SIGINT, SIGTERM and SIGQUIT are the Ctrl-Break
// of the local keyboard: the program ends with status 255 through the exit chain at the next
// console or keyboard operation. SIGHUP means the line hung up: every line reports its carrier
// gone from then on. SIGPIPE never kills the door; a broken line shows up as a failed write.
#pragma once

namespace signals {

void Install();

// Ends the program with status 255 when a Ctrl-Break is pending (called by console, keyboard
// and delay operations).
void CheckBreak();
bool BreakPending();
bool HangupSeen();

// Tests: raise the conditions without a signal, and clear them.
void RaiseBreak();
void RaiseHangup();
void Reset();

}  // namespace signals
