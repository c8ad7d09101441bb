// The caller on standard input and output, as Linux BBS packages start doors: usually a
// pseudo-terminal of the BBS, sometimes pipes or a socket. No modem lines: carrier lasts until
// the input ends or the output breaks.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/line/linux/descriptors.h"

namespace line {
namespace {

int savedInFlags = -1;
int savedOutFlags = -1;
bool outputTerminalSaved = false;

bool StdioOpen(Line& l, std::string_view, std::string& reason) {
    int inFlags = fcntl(STDIN_FILENO, F_GETFL);
    int outFlags = fcntl(STDOUT_FILENO, F_GETFL);
    if (inFlags < 0 || outFlags < 0) {
        reason = std::strerror(errno);
        return false;
    }
    IgnoreBrokenPipe();
    if (savedInFlags < 0) {  // a second port on standard input and output keeps the first's
        savedInFlags = inFlags;
        savedOutFlags = outFlags;
    }
    fcntl(STDIN_FILENO, F_SETFL, inFlags | O_NONBLOCK);
    fcntl(STDOUT_FILENO, F_SETFL, outFlags | O_NONBLOCK);
    l.inTerminal = isatty(STDIN_FILENO) != 0;
    if (l.inTerminal) SaveAndMakeRaw(STDIN_FILENO);
    outputTerminalSaved = isatty(STDOUT_FILENO) && !SameTerminal(STDIN_FILENO, STDOUT_FILENO);
    if (outputTerminalSaved) SaveAndMakeRaw(STDOUT_FILENO);
    l.inFd = STDIN_FILENO;
    l.outFd = STDOUT_FILENO;
    l.hasModemLines = false;
    return true;
}

void Nothing(Line&) {}

long Read(Line& l, unsigned char* buffer, std::size_t size) { return FdRead(l.inFd, buffer, size); }
long Write(Line& l, const unsigned char* buffer, std::size_t size) { return FdWrite(l.outFd, buffer, size); }

void StdioClose(Line&) {
    RestoreTerminal(STDIN_FILENO);
    if (outputTerminalSaved) RestoreTerminal(STDOUT_FILENO);
    outputTerminalSaved = false;
    if (savedOutFlags >= 0) fcntl(STDOUT_FILENO, F_SETFL, savedOutFlags);
    if (savedInFlags >= 0) fcntl(STDIN_FILENO, F_SETFL, savedInFlags);
    savedInFlags = savedOutFlags = -1;
}

}  // namespace

const KindOps StdioOps{&StdioOpen, &Nothing, &Nothing, &Nothing, &Read, &Write, &StdioClose};

}  // namespace line
