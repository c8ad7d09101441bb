#include "platform/dos/handles.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/dos/linux/dir_names.h"

namespace dos {
namespace {

bool noted = false;
std::vector<int> inherited;  // sorted
int floorHandle = OwnHandleFloor;

// Where /proc is not mounted (a chroot), every number up to this is asked instead.
constexpr int ScannedWithoutProc = 1024;

std::vector<int> OpenNow() {
    std::vector<int> found;
    int own = -1;
    const bool listed = ForEachName(
        "/proc/self/fd",
        [&](const char* name) {
            char* end = nullptr;
            long n = std::strtol(name, &end, 10);
            if (end != name && *end == '\0' && n != own && n >= 0) found.push_back(static_cast<int>(n));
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
