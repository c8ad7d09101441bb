// Stand-in for the terminal view until its own implementation replaces this file: always
// headless.
#include "platform/view.h"

namespace view {

bool StartTerminal() { return false; }
void StartHeadless() {}
bool TerminalActive() { return false; }
void Refresh() {}
void HandBack() {}
void Reset() {}

}  // namespace view
