// The loopback for tests: the test plays the caller, injecting bytes, reading what was sent and
// setting the modem lines; it can stall the output to see how a full line is handled.
#include "platform/line/kinds.h"

namespace line {
namespace {

bool LoopbackOpen(Line& l, std::string_view, std::string&) {
    l.hasModemLines = true;
    l.host = ModemLines{true, true, true, false};
    return true;
}

void Nothing(Line&) {}

long Read(Line&, unsigned char*, std::size_t) { return IoWouldBlock; }  // bytes are injected

long Write(Line& l, const unsigned char* buffer, std::size_t size) {
    if (l.stallOutput) return IoWouldBlock;
    if (l.takesAtMost != 0 && size > l.takesAtMost) {
        l.sent.append(reinterpret_cast<const char*>(buffer), l.takesAtMost);
        l.stallOutput = true;  // until the test lets the caller read again
        return static_cast<long>(l.takesAtMost);
    }
    l.sent.append(reinterpret_cast<const char*>(buffer), size);
    return static_cast<long>(size);
}

}  // namespace

const KindOps LoopbackOps{&LoopbackOpen, &Nothing, &Nothing, &Nothing, &Read, &Write, &Nothing};

}  // namespace line
