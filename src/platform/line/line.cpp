// The line itself: opening and closing each kind, the received bytes, the modem lines and the
// UART's settings, and what the idle wait watches. Output is queued and drained in
// output_queue.cpp.
#include "platform/line/line.h"

#include <algorithm>
#include <array>

#include "platform/clock/event_wait.h"
#include "platform/clock/systime.h"
#include "platform/dos/signals.h"
#include "platform/line/kinds.h"

namespace line {
namespace {

// How often the modem lines of a serial port are read while the program sleeps: poll() tells
// nothing of a carrier that drops or a CTS that comes back. Output held for CTS looks again
// soon. Otherwise about once a second: a little later than the countdown's next second, so that
// the countdown's wake, which services every line, reads them, and the line adds no wake of its
// own. (A test's loopback is read at every access and needs no wake.)
constexpr std::uint64_t HeldModemPollMs = 10;
constexpr std::uint64_t IdleModemPollMs = 1100;

bool InputDrained(const Line& l) { return l.inPos >= l.in.size(); }

// Whether the host is read now. Not while the input held is full or the far end is held back
// (RTS low), nor on a telnet line while the caller leaves our output untaken: a telnet read may
// add answers to it, and a caller who floods requests without reading the answers is then held
// back by its own socket, not by our memory.
bool TakesInput(const Line& l) {
    if (l.endOfInput || l.hungUp || HoldsBack(l) || l.in.size() - l.inPos >= InputCapacity) return false;
    return !l.telnet || l.out.size() < OutputCapacity;
}

std::size_t InputRoom(const Line& l) { return InputCapacity - (l.in.size() - l.inPos); }

// Takes in what a host read brought: n bytes, 0 at the end of input, or IoHangup.
void Received(Line& l, const unsigned char* bytes, long n) {
    if (n == 0 || n == IoHangup) {
        l.endOfInput = true;
        return;
    }
    if (l.inPos == l.in.size()) {
        l.in.clear();
        l.inPos = 0;
    }
    std::string_view got(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(n));
    if (l.utf8)
        cp437::FoldUtf8(l.utf8In, got, l.in);
    else
        l.in.append(got);
}

void ReadHost(Line& l, const KindOps& ops) {
    std::array<unsigned char, InputCapacity> buffer;
    while (TakesInput(l)) {
        const std::size_t room = InputRoom(l);
        long n = ops.read(l, buffer.data(), room);
        if (n == IoWouldBlock) return;
        Received(l, buffer.data(), n);
        // A read that did not fill the room took everything there was: asking again would only
        // hear that nothing more has come, and the next wait tells when something does.
        if (n <= 0 || static_cast<std::size_t>(n) < room) return;
    }
}

void ReadModem(Line& l, const KindOps& ops) {
    ops.readModem(l);
    l.modemReadAt = systime::Milliseconds();
}

}  // namespace

const KindOps* OpsOf(Kind kind) {
    switch (kind) {
    case Kind::Serial:
        return &SerialOps;
    case Kind::Stdio:
        return &StdioOps;
    case Kind::Loopback:
        return &LoopbackOps;
    case Kind::Handle:
        return &HandleOps;
    case Kind::Tcp:
        return &TcpOps;
    case Kind::Closed:
        break;
    }
    return nullptr;
}

bool Open(Line& l, std::string_view text, std::string& reason) {
    Line fresh;
    fresh.name = std::string(text);
    fresh.kind = KindNamed(text);
    if (!OpsOf(fresh.kind)->open(fresh, text, reason)) return false;
    l = std::move(fresh);
    return true;
}

void OpenLoopback(Line& l) {
    Line fresh;
    fresh.name = "LOOPBACK";
    fresh.kind = Kind::Loopback;
    std::string unused;
    LoopbackOps.open(fresh, fresh.name, unused);
    l = std::move(fresh);
}

bool IsOpen(const Line& l) { return l.kind != Kind::Closed; }

void SetUtf8(Line& l, bool utf8) {
    l.utf8 = utf8;
    l.utf8In = cp437::Utf8Reader{};
}

void AskTerminalType(Line& l) {
    if (l.telnet) telnet::AskTerminalType(*l.telnet, l.out);
}

std::string_view TerminalType(const Line& l) { return l.telnet ? l.telnet->terminalType.view() : std::string_view(); }

void Close(Line& l) {
    const KindOps* ops = OpsOf(l.kind);
    if (ops == nullptr) return;
    for (;;) {
        if (l.hasModemLines) ReadModem(l, *ops);  // the carrier and CTS as they are now
        Flush(l);  // gives up on a caller who is gone, has stopped reading or takes too long
        if (l.out.empty() || l.hungUp || l.outFd < 0 || systime::FakeClock()) break;
        if (HeldForCts(l)) {  // the device would take the bytes at once: look at CTS again shortly
            events::WaitOne(-1, 0, static_cast<int>(HeldModemPollMs));
            continue;
        }
        const std::uint64_t giveUp = WakeAt(l);
        const std::uint64_t now = systime::Milliseconds();
        events::WaitOne(l.outFd, events::Out, giveUp > now ? static_cast<int>(std::min<std::uint64_t>(giveUp - now, 1000)) : 0);
    }
    CloseSleepingRead(l);
    ops->close(l);
    // A test reads what reached its loopback caller even after the program's end closed it.
    std::string sent = l.kind == Kind::Loopback ? std::move(l.sent) : std::string();
    l = Line{};
    l.sent = std::move(sent);
}

int TakeByte(Line& l) {
    if (InputDrained(l)) return -1;
    auto byte = static_cast<unsigned char>(l.in[l.inPos++]);
    if (InputDrained(l)) {
        l.in.clear();
        l.inPos = 0;
    }
    return byte;
}

std::uint8_t TakeLineErrors(Line& l) {
    std::uint8_t errors = l.lineErrors;
    l.lineErrors = 0;
    return errors;
}

std::uint32_t SpeedOfDivisor(std::uint16_t divisor) {
    if (divisor == 0) return 0;
    return (115200u + divisor / 2u) / divisor;
}

void SetFormat(Line& l, std::uint16_t divisor, std::uint8_t lcr) {
    std::uint32_t speed = SpeedOfDivisor(divisor);
    if (speed != 0) l.speed = speed;
    l.format = static_cast<std::uint8_t>(lcr & 0x3F);
    if (const KindOps* ops = OpsOf(l.kind)) ops->applyFormat(l);
}

void SetControl(Line& l, bool dtr, bool rts) {
    l.dtr = dtr;
    l.rts = rts;
    if (const KindOps* ops = OpsOf(l.kind)) ops->applyControl(l);
}

void PurgeInput(Line& l) {
    l.in.clear();
    l.inPos = 0;
    l.lineErrors = 0;
}

void PurgeOutput(Line& l) {
    l.out.clear();
    l.outStalled = false;
}

void Service(Line& l, short inputReady, short outputReady) {
    const KindOps* ops = OpsOf(l.kind);
    if (ops == nullptr) return;
    if (l.onService != nullptr) l.onService(l);
    if (signals::HangupSeen() && !l.hungUp) GiveUp(l);  // nobody is there to take what is queued
    if (inputReady == 0 || (inputReady & (events::In | events::Hangup | events::Error)) != 0) ReadHost(l, *ops);
    // The reader of our output went away (a pipe or socket whose other end closed).
    if ((outputReady & (events::Error | events::Hangup)) != 0 && l.outFd != l.inFd) GiveUp(l);
    Flush(l);
    if (l.hasModemLines) ReadModem(l, *ops);
}

int WaitDescriptor(const Line& l, bool input, short* wanted) {
    *wanted = 0;
    if (l.hungUp) return -1;
    // Output held for CTS is not watched: the modem lines are read at each service, and the
    // device would only wake the wait at once, being ready to take bytes.
    bool wantOut = !l.out.empty() && !HeldForCts(l);
    if (input) {
        if (l.inFd < 0) return -1;
        if (TakesInput(l)) *wanted = events::In;
        if (wantOut && l.outFd == l.inFd) *wanted = static_cast<short>(*wanted | events::Out);
        if (*wanted == events::In && l.inTerminal && !l.sleepFailed) *wanted = static_cast<short>(events::In | events::SleepsIn);
        return *wanted != 0 ? l.inFd : -1;
    }
    if (l.outFd < 0 || l.outFd == l.inFd || !wantOut) return -1;
    *wanted = events::Out;
    return l.outFd;
}

bool SleepRead(Line& l, short* ready) {
    if (!TakesInput(l)) return false;
    std::array<unsigned char, InputCapacity> buffer;
    const std::size_t room = InputRoom(l);
    const long n = SleepingRead(l, buffer.data(), room);
    if (n == IoCannotSleep) return false;
    *ready = 0;  // a signal ended the read: the wait looks at the descriptors
    if (n == IoWouldBlock) return true;
    Received(l, buffer.data(), n);
    // A full read leaves more to take: Service reads on without sleeping.
    *ready = n > 0 && static_cast<std::size_t>(n) == room ? events::In : events::Taken;
    return true;
}

std::uint64_t WakeAt(const Line& l) {
    std::uint64_t at = events::NoWake;
    if (l.hungUp || l.kind == Kind::Closed) return at;
    if (l.outStalled) at = l.outSince + StallLimit(l);
    if (l.outStalled) at = std::min(at, DrainEnd(l));
    if (l.hasModemLines && l.kind == Kind::Serial)
        at = std::min(at, l.modemReadAt + (HeldForCts(l) ? HeldModemPollMs : IdleModemPollMs));
    return at;
}

}  // namespace line
