// The idle wait's sleep in a terminal line's read. The line's own descriptor is non-blocking, and
// shares its file flags with whatever else holds it (standard output, the BBS's copy), so the read
// that sleeps goes through a second open of the same terminal, which blocks; the terminal's
// settings are the terminal's, shared by both. A signal ends the read (platform/dos/signals.h).
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/dos/handles.h"
#include "platform/dos/signals.h"
#include "platform/line/linux/descriptors.h"

namespace line {
namespace {

bool OpenSleeping(Line& l) {
    // Non-blocking while it opens: a serial device's open would otherwise wait for its carrier.
    const std::string path = "/proc/self/fd/" + std::to_string(l.inFd);
    const int fd = dos::OwnHandle(open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK));
    const int spare = fd >= 0 ? dos::OwnHandle(fcntl(fd, F_DUPFD_CLOEXEC, 0)) : -1;
    if (spare < 0 || !SameTerminal(fd, l.inFd) || fcntl(fd, F_SETFL, 0) != 0) {
        if (fd >= 0) close(fd);
        if (spare >= 0) close(spare);
        l.sleepFailed = true;
        return false;
    }
    l.sleepFd = fd;
    l.sleepSpare = spare;
    return true;
}

}  // namespace

long SleepingRead(Line& l, unsigned char* buffer, std::size_t size) {
    if (l.sleepFd < 0 && (l.sleepFailed || !OpenSleeping(l))) return IoCannotSleep;
    const long n = signals::ReadUntilSignal(l.sleepFd, l.sleepSpare, buffer, size);
    if (n >= 0) return n;
    if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) return IoWouldBlock;
    return IoHangup;  // EIO from a pseudo-terminal whose other end closed, ...
}

void CloseSleepingRead(Line& l) {
    if (l.sleepFd >= 0) close(l.sleepFd);
    if (l.sleepSpare >= 0) close(l.sleepSpare);
    l.sleepFd = l.sleepSpare = -1;
}

}  // namespace line
