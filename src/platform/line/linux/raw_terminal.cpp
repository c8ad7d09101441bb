// A terminal on a line is made raw and binary for the run, and its settings are put back when
// the line closes.
#include <sys/stat.h>
#include <termios.h>

#include <map>

#include "platform/line/linux/descriptors.h"

namespace line {
namespace {

std::map<int, termios> savedTerminals;

}  // namespace

void SaveAndMakeRaw(int fd) {
    termios t{};
    if (tcgetattr(fd, &t) != 0) return;
    savedTerminals.emplace(fd, t);
    // What cfmakeraw does, written out: the C library's cfmakeraw reads a constant from a page of
    // its read-only data that nothing else a node runs touches, and a node maps 64 KiB around it.
    t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | HUPCL);
    t.c_cflag |= CS8 | CLOCAL | CREAD;  // the door watches carrier itself, through the modem lines
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    tcsetattr(fd, TCSANOW, &t);
}

bool SameTerminal(int a, int b) {
    struct stat sa {}, sb {};
    if (fstat(a, &sa) != 0 || fstat(b, &sb) != 0) return false;
    return S_ISCHR(sa.st_mode) && S_ISCHR(sb.st_mode) && sa.st_rdev == sb.st_rdev;
}

void RestoreTerminal(int fd) {
    auto it = savedTerminals.find(fd);
    if (it == savedTerminals.end()) return;
    tcsetattr(fd, TCSADRAIN, &it->second);
    savedTerminals.erase(it);
}

}  // namespace line
