// A serial device: a real port (/dev/ttyS0, /dev/ttyUSB0), or a pseudo-terminal, which has no
// modem lines and so has carrier while its other end is open.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/line/kinds.h"

namespace line {
namespace {

speed_t HostSpeed(std::uint32_t speed) {
    switch (speed) {
    case 50: return B50;
    case 75: return B75;
    case 110: return B110;
    case 134: return B134;
    case 150: return B150;
    case 200: return B200;
    case 300: return B300;
    case 600: return B600;
    case 1200: return B1200;
    case 1800: return B1800;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    default: return B115200;
    }
}

bool SerialOpen(Line& l, std::string_view target, std::string& reason) {
    std::string path(target);
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    IgnoreBrokenPipe();
    l.inFd = l.outFd = fd;
    if (isatty(fd)) SaveAndMakeRaw(fd);
    int bits = 0;
    l.hasModemLines = ioctl(fd, TIOCMGET, &bits) == 0;
    return true;
}

void ApplyFormat(Line& l) {
    termios t{};
    if (tcgetattr(l.inFd, &t) != 0) return;
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | CSTOPB | PARENB | PARODD | CMSPAR);
    static constexpr tcflag_t Sizes[4] = {CS5, CS6, CS7, CS8};
    t.c_cflag |= Sizes[l.format & 0x03];
    if ((l.format & 0x04) != 0) t.c_cflag |= CSTOPB;
    if ((l.format & 0x08) != 0) {
        t.c_cflag |= PARENB;
        bool even = (l.format & 0x10) != 0;
        bool stick = (l.format & 0x20) != 0;
        if (stick) t.c_cflag |= CMSPAR;  // stick parity: odd gives mark, even gives space
        if (!even) t.c_cflag |= PARODD;
    }
    if (l.speed != 0) {
        cfsetispeed(&t, HostSpeed(l.speed));
        cfsetospeed(&t, HostSpeed(l.speed));
    }
    tcsetattr(l.inFd, TCSANOW, &t);
}

void ApplyControl(Line& l) {
    if (!l.hasModemLines) return;
    int dtr = TIOCM_DTR;
    int rts = TIOCM_RTS;
    ioctl(l.inFd, l.dtr ? TIOCMBIS : TIOCMBIC, &dtr);
    ioctl(l.inFd, l.rts ? TIOCMBIS : TIOCMBIC, &rts);
}

void ReadModem(Line& l) {
    int bits = 0;
    if (ioctl(l.inFd, TIOCMGET, &bits) != 0) {
        if (errno == EIO) l.endOfInput = true;  // the device was hung up under us
        return;
    }
    l.host.dcd = (bits & TIOCM_CAR) != 0;
    l.host.cts = (bits & TIOCM_CTS) != 0;
    l.host.dsr = (bits & TIOCM_DSR) != 0;
    l.host.ri = (bits & TIOCM_RNG) != 0;
}

long Read(Line& l, unsigned char* buffer, std::size_t size) { return FdRead(l.inFd, buffer, size); }
long Write(Line& l, const unsigned char* buffer, std::size_t size) { return FdWrite(l.outFd, buffer, size); }

void SerialClose(Line& l) {
    if (l.inFd < 0) return;
    RestoreTerminal(l.inFd, true);
    ::close(l.inFd);
}

}  // namespace

const KindOps SerialOps{&SerialOpen, &ApplyFormat, &ApplyControl, &ReadModem, &Read, &Write, &SerialClose};

}  // namespace line
