// Descriptors a parent process left open for the program (a BBS handing over the caller's line).
#pragma once

namespace dos {

// True when handle is an open descriptor of this process.
bool HandleIsOpen(int handle);

}  // namespace dos
