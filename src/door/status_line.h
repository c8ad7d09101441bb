// The sysop's bottom row: the caller's name, the program name and node, and a countdown of the
// time left; or the help line of the function keys. Drawn on the local screen only.
#pragma once

// Redraws what changed and enforces the time limit (the program may end here).
void UpdateStatusLine();
// F1: shows the help line; a second press brings the status line back at the next refresh.
void ToggleHelpLine();
