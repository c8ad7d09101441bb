// The names in a directory, read straight from the kernel into a buffer on the stack. A listing
// through opendir() takes a 32 KiB buffer from the heap for each directory and gives it back at
// the end, growing and trimming the heap (two brk calls and fresh pages) every time; the start of
// a run lists two directories (its own descriptors and, for a name not there in its own case, the
// folder), so that is paid at every start.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>

namespace dos {

// Calls visit(name) for each entry of the directory at path ("." and ".." included) until it
// returns true; dirFd, when not null, gets the descriptor the listing reads through (open only
// while it lasts). False when the directory cannot be opened.
template <typename Visit>
bool ForEachName(const char* path, Visit visit, int* dirFd = nullptr) {
    const int fd = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    if (dirFd != nullptr) *dirFd = fd;
    alignas(dirent64) char buffer[8192];
    bool done = false;
    while (!done) {
        const ssize_t n = getdents64(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        for (ssize_t at = 0; at < n && !done;) {
            const auto* e = reinterpret_cast<const dirent64*>(buffer + at);
            done = visit(static_cast<const char*>(e->d_name));
            at += e->d_reclen;
        }
    }
    close(fd);
    return true;
}

}  // namespace dos
