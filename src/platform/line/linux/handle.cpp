// A descriptor the BBS left open in the door for the caller (DOOR32.SYS line 2, or HANDLE <n> and
// SOCKET <n> in the control file): a socket, a pipe or a terminal, read and written through the
// one descriptor. HANDLE passes the bytes as they are; SOCKET speaks telnet on it. No modem lines:
// carrier lasts until the far end closes. The descriptor is the BBS's: the door puts its flags
// back and leaves it open.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/dos/handles.h"
#include "platform/line/linux/descriptors.h"

namespace line {
namespace {

bool HandleOpen(Line& l, std::string_view text, std::string& reason) {
    bool speaksTelnet = false;
    int fd = -1;
    if (!ReadHandleText(text, speaksTelnet, fd)) {
        reason = "no descriptor number";
        return false;
    }
    // Only what the BBS passed: a number it did not pass is no line, whatever the program itself
    // may have open.
    if (!dos::HandleInherited(fd)) {
        reason = std::strerror(EBADF);
        return false;
    }
    return AdoptDescriptor(l, fd, speaksTelnet, reason);
}

void Nothing(Line&) {}

void HandleClose(Line& l) { ReleaseDescriptor(l); }

}  // namespace

bool AdoptDescriptor(Line& l, int fd, bool speaksTelnet, std::string& reason) {
    int flags = fcntl(fd, F_GETFL);
    if (flags < 0) {
        reason = std::strerror(errno);
        return false;
    }
    if (speaksTelnet) {
        l.telnet = std::make_unique<telnet::Session>();
        telnet::Start(*l.telnet, l.out);
    }
    IgnoreBrokenPipe();
    l.savedFdFlags = flags;
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    if (isatty(fd)) {
        SaveAndMakeRaw(fd);
        l.inTerminal = !speaksTelnet;
    }
    l.inFd = l.outFd = fd;
    l.hasModemLines = false;
    return true;
}

void ReleaseDescriptor(Line& l) {
    if (l.inFd < 0) return;
    RestoreTerminal(l.inFd);
    if (l.savedFdFlags >= 0) fcntl(l.inFd, F_SETFL, l.savedFdFlags);
    l.savedFdFlags = -1;
}

long DescriptorRead(Line& l, unsigned char* buffer, std::size_t size) {
    return TelnetInput(l, buffer, FdRead(l.inFd, buffer, size));
}

long DescriptorWrite(Line& l, const unsigned char* buffer, std::size_t size) { return FdWrite(l.outFd, buffer, size); }

const KindOps HandleOps{&HandleOpen, &Nothing, &Nothing, &Nothing, &DescriptorRead, &DescriptorWrite, &HandleClose};

}  // namespace line
