// What the sysop sees: the screen model (platform/crt.h) drawn on the terminal the door runs in
// through ncursesw, code page 437 shown as Unicode, redrawn when the program waits rather than on
// every write. Until a view is started nothing is drawn: the door decides once it knows whether
// the caller is on standard input and output (then the screen stays headless).
#pragma once

namespace view {

// Starts drawing on the terminal of standard input and output (or /dev/tty) and takes the local
// keyboard from it; false, and headless, when there is no terminal.
bool StartTerminal();
// No drawing and no local keys: the model is kept.
void StartHeadless();
bool TerminalActive();

// Draws what changed in the model (also done by every wait).
void Refresh();

// Gives the terminal back: raw mode off, the full-screen view ended, and what the working window
// showed left on the terminal as plain lines. From then on every write to the model is printed as
// a plain line as well, so the termination notice and an error report stay visible after the
// program has ended. Also run at the very end of the program if nothing did it before.
void HandBack();

void Reset();  // tests: no view

}  // namespace view
