// How start-up problems reach the sysop: on the local screen, between bells, with a pause to read
// them.
#pragma once

#include <string_view>

// Two bells, "ERROR: " and the message on a line of its own, two bells, and a 2-second pause.
// Until the sysop's terminal view is running the local screen is not shown anywhere, so the
// line also goes to standard error, which a BBS keeps in its log. It does not end the program.
void ShowStartupError(std::string_view message);

// ShowStartupError, then the end of the program with exit status 0.
[[noreturn]] void FatalStartupError(std::string_view message);
