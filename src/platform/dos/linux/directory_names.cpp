#include "platform/dos/linux/directory_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>

namespace dos {

bool FindInDirectory(const char* dir, NameVisitor visit, void* context, int* ownFd) {
    const int fd = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    if (ownFd != nullptr) *ownFd = fd;
    alignas(dirent64) char buffer[2048];
    bool found = false;
    for (;;) {
        const ssize_t got = getdents64(fd, buffer, sizeof buffer);
        if (got <= 0) break;
        for (ssize_t at = 0; at < got && !found;) {
            const auto* e = reinterpret_cast<const dirent64*>(buffer + at);
            found = visit(context, std::string_view(e->d_name, std::strlen(e->d_name)));
            at += e->d_reclen;
        }
        if (found) break;
    }
    close(fd);
    return found;
}

}  // namespace dos
