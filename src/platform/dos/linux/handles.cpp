#include "platform/dos/handles.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <vector>

#include "platform/dos/linux/dir_names.h"

namespace dos {
namespace {

bool noted = false;
std::vector<int> inherited;  // sorted
int floorHandle = OwnHandleFloor;

// Where /proc is not mounted (a chroot), every number up to this is asked instead.
constexpr int ScannedWithoutProc = 1024;

// Every open descriptor, by its name in /proc/self/fd (procfs makes an entry for each as it lists
// them, the dearer way) or, without /proc, by asking each number up to ScannedWithoutProc.
std::vector<int> Listed() {
    std::vector<int> found;
    int own = -1;
    const bool listed = ForEachName(
        "/proc/self/fd",
        [&](const char* name) {
            // from_chars, not strtol: the C library's number parser and its tables are two 64 KiB
            // blocks of libc a node would map for this one loop.
            const char* end = name + std::strlen(name);
            int n = -1;
            const auto [at, error] = std::from_chars(name, end, n);
            if (error == std::errc() && at == end && n != own && n >= 0) found.push_back(n);
            return false;
        },
        &own);
    if (!listed) {
        for (int fd = 0; fd < ScannedWithoutProc; ++fd)
            if (fcntl(fd, F_GETFD) != -1) found.push_back(fd);
    }
    std::sort(found.begin(), found.end());
    return found;
}

// The open descriptors when they all lie below the floor, as they do for nearly every parent; an
// empty answer when that cannot be told for certain. The size the kernel gives /proc/self/fd is
// how many descriptors are open (Linux 6.2 on; 0 before, and 0 is taken for not told); one poll()
// over the numbers below the floor says which of those are open (a closed one answers POLLNVAL).
// Only when it finds as many as the kernel counts is none elsewhere. An O_PATH descriptor, which
// poll() takes for closed, or one at or above the floor leaves it short: then the listing decides.
std::vector<int> OpenBelowFloor() {
    struct stat st {};
    if (stat("/proc/self/fd", &st) != 0 || st.st_size <= 0 || st.st_size > OwnHandleFloor) return {};
    pollfd asked[OwnHandleFloor];
    for (int fd = 0; fd < OwnHandleFloor; ++fd) asked[fd] = pollfd{fd, 0, 0};
    if (poll(asked, OwnHandleFloor, 0) < 0) return {};  // a descriptor limit below the floor
    std::vector<int> found;
    for (int fd = 0; fd < OwnHandleFloor; ++fd)
        if ((asked[fd].revents & POLLNVAL) == 0) found.push_back(fd);
    if (static_cast<off_t>(found.size()) != st.st_size) return {};
    return found;
}

std::vector<int> OpenNow() {
    std::vector<int> found = OpenBelowFloor();
    return found.empty() ? Listed() : found;
}

bool IsOpen(int fd) { return fd >= 0 && fcntl(fd, F_GETFD) != -1; }

}  // namespace

void NoteInheritedHandles() {
    inherited = OpenNow();
    noted = true;
    floorHandle = OwnHandleFloor;
    if (!inherited.empty()) floorHandle = std::max(floorHandle, inherited.back() + 1);
}

bool HandleInherited(int handle) {
    if (!IsOpen(handle)) return false;
    return !noted || std::binary_search(inherited.begin(), inherited.end(), handle);
}

int OwnHandle(int fd) {
    if (fd < 0) return fd;
    if (fd >= floorHandle) return fd;
    int moved = fcntl(fd, F_DUPFD_CLOEXEC, floorHandle);
    if (moved < 0) return fd;  // no room up there (a tiny descriptor limit): keep it where it is
    close(fd);
    return moved;
}

void ForgetInheritedHandles() {
    noted = false;
    inherited.clear();
    floorHandle = OwnHandleFloor;
}

}  // namespace dos
