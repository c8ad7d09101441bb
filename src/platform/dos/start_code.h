// The program's code that only a start runs, given back once the start is over.
#pragma once

namespace dos {

// Called once, when the start is over (the first menu has gone out and what the start left for
// after it is done): the pages of the code that only a start runs, which the build lays out
// together (cmake/hot_layout.cmake), leave the process's memory. They are the program file's and
// never written, so the kernel reads them again from its cache, should the run need them after
// all. Does nothing in a build without that layout.
void ReleaseStartCode();

}  // namespace dos
