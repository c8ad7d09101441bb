#include "platform/pc/bus.h"

#include <array>
#include <cstdio>
#include <string>

#include "platform/clock/event_wait.h"
#include "platform/clock/systime.h"
#include "platform/dos/exit.h"
#include "platform/pc/bios.h"
#include "platform/pc/interrupts.h"
#include "platform/pc/memory.h"
#include "platform/pc/pic.h"
#include "platform/pc/resident.h"
#include "platform/screen/standard_error.h"

namespace pc {
namespace {

struct Com;

struct WaitSide {
    Com* com = nullptr;
    bool input = true;
    int sourceId = -1;
    bool moved = false;  // the wait's own flush made room: what a driver waits for may be there
};

struct Com {
    int number = 0;
    std::uint16_t base = 0;
    std::uint8_t irq = 0;
    std::string text;  // empty: no line
    bool utf8 = false;  // the caller's terminal works in UTF-8
    Uart8250 uart;
    line::Line line;
    bool connected = false;
    bool asking = false;  // the chip's interrupt output as the controller last heard it
    std::array<WaitSide, 2> sides;
};

constexpr std::array<std::uint16_t, ComCount> DefaultBase{0x3F8, 0x2F8, 0x3E8, 0x2E8};
constexpr std::array<std::uint8_t, ComCount> DefaultIrq{4, 3, 4, 3};

std::array<Com, ComCount> PowerOnComs() {
    std::array<Com, ComCount> all;
    for (std::size_t i = 0; i < all.size(); ++i) {
        all[i].number = static_cast<int>(i + 1);
        all[i].base = all[i].uart.base = DefaultBase[i];
        all[i].irq = all[i].uart.irq = DefaultIrq[i];
    }
    return all;
}

std::array<Com, ComCount> coms = PowerOnComs();

// The chip a driver reached last is nearly always the one it reaches next.
Com* lastReached = &coms[0];

Com* ComAtPort(std::uint16_t port) {
    if (port >= lastReached->base && port < lastReached->base + 8) return lastReached;
    for (Com& c : coms)
        if (port >= c.base && port < c.base + 8) return lastReached = &c;
    return nullptr;
}

void PlaceChip(Com& c, std::uint16_t base, std::uint8_t irq) {
    c.base = base;
    c.irq = irq;
    c.uart.base = base;
    c.uart.irq = irq;
    UartChipReset(c.uart);
}

std::uint16_t drivenLines = 0;  // the IRQ lines the UARTs are wired to

// The chips with a cable: the only ones a pump has anything to do for (a chip with no cable
// sends its byte nowhere at the write itself).
std::array<Com*, ComCount> cabled{};
std::size_t cabledCount = 0;

void CountCabled() {
    cabledCount = 0;
    for (Com& c : coms)
        if (c.uart.line != nullptr) cabled[cabledCount++] = &c;
}

// A line shared by two UARTs is high while either asks. The controller hears of changes only.
std::uint16_t lastLevels = 0;
// By IRQ line: a bit for each chip (by its COM index) whose interrupt output is up.
std::array<std::uint8_t, 16> askingOnLine{};

void UpdateInterruptLines() {
    std::uint16_t wired = 0, levels = 0;
    askingOnLine = {};
    for (Com& c : coms) {
        c.asking = UartChipInterrupt(c.uart);
        c.uart.outputDue = false;
        if (c.irq >= 16) continue;
        wired = static_cast<std::uint16_t>(wired | (1u << c.irq));
        if (c.asking) {
            levels = static_cast<std::uint16_t>(levels | (1u << c.irq));
            askingOnLine[c.irq] = static_cast<std::uint8_t>(askingOnLine[c.irq] | (1u << (c.number - 1)));
        }
    }
    const unsigned changed = (levels ^ lastLevels) | (wired ^ drivenLines);
    for (unsigned touched = changed & (wired | drivenLines); touched != 0; touched &= touched - 1) {
        const auto irq = static_cast<std::uint8_t>(__builtin_ctz(touched));
        PicSetLine(irq, (levels & (1u << irq)) != 0);
    }
    lastLevels = levels;
    drivenLines = wired;
}

// One chip's interrupt output changed: its IRQ line is high while it or another chip wired to
// the same line asks.
void ChipAskingChanged(Com& chip, bool asking) {
    chip.asking = asking;
    if (chip.irq >= 16) return;
    const auto own = static_cast<std::uint8_t>(1u << (chip.number - 1));
    std::uint8_t& on = askingOnLine[chip.irq];
    on = static_cast<std::uint8_t>(asking ? on | own : on & ~own);
    const bool high = on != 0;
    const auto bit = static_cast<std::uint16_t>(1u << chip.irq);
    if (high == ((lastLevels & bit) != 0)) return;
    PicSetLine(chip.irq, high);
    lastLevels = static_cast<std::uint16_t>(high ? lastLevels | bit : lastLevels & ~bit);
}

// The chip's interrupt output as its registers now say it, and its IRQ line with it.
[[gnu::always_inline]] inline void InterruptFollows(Com& chip) {
    chip.uart.outputDue = false;
    const bool asking = UartChipInterrupt(chip.uart);
    if (asking != chip.asking) ChipAskingChanged(chip, asking);
}

// After anything moved: chips and lines exchange bytes, the interrupt lines follow, and a
// pending interrupt is taken when the flag allows.
void Pump() {
    const bool receive = InterruptsEnabled() || InHardwareInterrupt();
    for (std::size_t i = 0; i < cabledCount; ++i) UartChipPump(cabled[i]->uart, receive);
}

void Settle() {
    Pump();
    UpdateInterruptLines();
    DeliverPending();
}

// A host line's service changes only the chips with a cable (what their lines brought or took):
// the others are as their last access left them, and so is what the controller heard of them.
// Those chips are pumped and their interrupt lines brought up to date, as after an access.
void SettleCabled() {
    const bool receive = InterruptsEnabled() || InHardwareInterrupt();
    for (std::size_t i = 0; i < cabledCount; ++i) {
        UartChipPump(cabled[i]->uart, receive);
        InterruptFollows(*cabled[i]);
    }
    DeliverPending();
}

void ServiceHosts() {
    for (Com& c : coms)
        if (c.connected) line::Service(c.line, 0, 0);
}

// Before an access the chips see what the lines hold; after it they pass on what it changed.
// The host itself is read and written when the program waits (every wait of a driver or of the
// door sleeps in the idle wait, which settles the chips after it serviced the lines), so an
// access costs no system call and, on the host, nothing before it. With the fake clock, where
// lines are test loopbacks that a test changes at any moment, every access services them first.
// Not inside an interrupt handler: a handler works through what the line already holds and
// ends, however fast the caller sends.
void BeforeAccess() {
    if (!systime::FakeClock()) return;
    if (!InHardwareInterrupt()) ServiceHosts();
    Pump();
}

// On the host an access changes only the chip it reaches (or the controllers): that chip is
// pumped when the access let something move (RBR read, THR written, MCR changed), its interrupt
// line is brought up to date, and nothing else is looked at. The lines change only when
// serviced, and a service settles every chip.
void AfterChipAccess(Com& chip) {
    if (chip.uart.pumpDue) UartChipPump(chip.uart, InterruptsEnabled() || InHardwareInterrupt());
    InterruptFollows(chip);
    if (InterruptsEnabled()) DeliverPending();
}

void AfterAccess(Com* chip) {
    if (systime::FakeClock()) {
        // The chip reached first (it may have no cable), then every chip with one.
        if (chip != nullptr && chip->uart.pumpDue) UartChipPump(chip->uart, InterruptsEnabled() || InHardwareInterrupt());
        Settle();
        return;
    }
    if (chip != nullptr)
        AfterChipAccess(*chip);
    else
        DeliverPending();
}

// An access to the controllers on the host (the handler's end of interrupt): nothing but them
// changes, and a request they now let through is taken when the flag allows.
bool ControllersOnHost(std::uint16_t port) { return IsPicPort(port) && !systime::FakeClock(); }

[[gnu::noinline]] std::uint8_t InAnywhere(std::uint16_t port) {
    BeforeAccess();
    std::uint8_t value = 0xFF;
    Com* chip = nullptr;
    if (IsPicPort(port)) {
        value = PicIn(port);
    } else if ((chip = ComAtPort(port)) != nullptr) {
        value = UartChipIn(chip->uart, static_cast<std::uint8_t>(port - chip->base));
    }
    AfterAccess(chip);
    return value;
}

[[gnu::noinline]] void OutAnywhere(std::uint16_t port, std::uint8_t value) {
    BeforeAccess();
    Com* chip = nullptr;
    if (IsPicPort(port)) {
        PicOut(port, value);
    } else if ((chip = ComAtPort(port)) != nullptr) {
        UartChipOut(chip->uart, static_cast<std::uint8_t>(port - chip->base), value);
    }
    AfterAccess(chip);
}

// The chip a driver that names a register of the chip at base reaches on the host without a
// search, or nullptr: the one it reached last, when the port is that chip's (the controllers'
// ports come first, wherever a chip was put).
Com* ChipAgain(std::uint16_t base, std::uint16_t port) {
    Com* chip = lastReached;
    if (chip->base != base || port < base || systime::FakeClock() || IsPicPort(port)) return nullptr;
    return chip;
}

int PrepareWait(void* context, short* events) {
    auto* side = static_cast<WaitSide*>(context);
    line::Line& l = side->com->line;
    side->moved = false;
    if (side->input) {
        const bool full = !line::HasRoom(l);
        line::Flush(l);
        side->moved = full && line::HasRoom(l);
    }
    return line::WaitDescriptor(l, side->input, events);
}

std::uint64_t WakeAt(void* context) {
    auto* side = static_cast<WaitSide*>(context);
    if (!side->input) return events::NoWake;
    return side->moved ? 0 : line::WakeAt(side->com->line);
}

bool SleepIn(void* context, short* ready) {
    auto* side = static_cast<WaitSide*>(context);
    return side->input && line::SleepRead(side->com->line, ready);
}

void ServiceWait(void* context, short ready) {
    auto* side = static_cast<WaitSide*>(context);
    if (side->input)
        line::Service(side->com->line, ready, 0);
    else if (ready != 0)
        line::Service(side->com->line, 0, ready);
    if (systime::FakeClock())
        Settle();
    else
        SettleCabled();
}

void AttachChip(Com& c) {
    c.uart.line = &c.line;
    CountCabled();
    UartChipApplyLine(c.uart);
}

void Connect(Com& c, bool withChip) {
    c.connected = true;
    if (withChip) AttachChip(c);
    for (std::size_t i = 0; i < c.sides.size(); ++i) {
        c.sides[i].com = &c;
        c.sides[i].input = i == 0;
        c.sides[i].sourceId = events::AddFirst(events::Source{&c.sides[i], &PrepareWait, &ServiceWait, &WakeAt, &SleepIn});
    }
    dos::AddEndHook(&CloseLines);
    Settle();
}

void Disconnect(Com& c) {
    if (!c.connected) return;
    for (WaitSide& side : c.sides) {
        if (side.sourceId != -1) events::Remove(side.sourceId);
        side.sourceId = -1;
    }
    c.uart.line = nullptr;
    CountCabled();
    c.connected = false;
    line::Close(c.line);
}

bool ValidCom(int com) { return com >= 1 && com <= ComCount; }

std::string lineFailure;

// Opens c's host line unless it is connected already; on failure tells the sysop why.
bool OpenHostLine(Com& c, bool withChip) {
    if (c.connected) {
        if (withChip && c.uart.line == nullptr) AttachChip(c);
        return true;
    }
    const std::string& text = c.text;
    std::string reason;
    if (text.empty()) {
        lineFailure = "COM" + std::to_string(c.number) + " has no line";
        view::WriteStandardError("vexal: " + lineFailure, view::Logged::Yes);
        return false;
    }
    if (!line::Open(c.line, text, reason)) {
        lineFailure = "cannot open " + text + " for COM" + std::to_string(c.number) + ": " + reason;
        // Start-up logs the failure with the rest of its report.
        view::WriteStandardError("vexal: " + lineFailure, view::Logged::Yes);
        return false;
    }
    c.line.utf8 = c.utf8;
    Connect(c, withChip);
    return true;
}

std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

}  // namespace

std::uint8_t In(std::uint16_t port) { return InAnywhere(port); }

void Out(std::uint16_t port, std::uint8_t value) {
    if (!ControllersOnHost(port)) return OutAnywhere(port, value);
    PicOut(port, value);
    DeliverPending();
}

// A driver reaches the same chip a dozen times per byte: those accesses take the short way, and
// one that changed nothing the chip's output depends on needs nothing after it (with nothing
// new, no request can have come or become takeable).
template <std::uint8_t Offset>
std::uint8_t InAt(std::uint16_t base) {
    const auto port = static_cast<std::uint16_t>(base + Offset);
    Com* chip = ChipAgain(base, port);
    if (chip == nullptr) return InAnywhere(port);
    const std::uint8_t value = UartChipRead<Offset>(chip->uart);
    if (chip->uart.pumpDue || chip->uart.outputDue) AfterChipAccess(*chip);
    return value;
}

template <std::uint8_t Offset>
void OutAt(std::uint16_t base, std::uint8_t value) {
    const auto port = static_cast<std::uint16_t>(base + Offset);
    Com* chip = ChipAgain(base, port);
    if (chip == nullptr) return OutAnywhere(port, value);
    UartChipWrite<Offset>(chip->uart, value);
    if (chip->uart.pumpDue || chip->uart.outputDue) AfterChipAccess(*chip);
}

template std::uint8_t InAt<0>(std::uint16_t);
template std::uint8_t InAt<1>(std::uint16_t);
template std::uint8_t InAt<2>(std::uint16_t);
template std::uint8_t InAt<3>(std::uint16_t);
template std::uint8_t InAt<4>(std::uint16_t);
template std::uint8_t InAt<5>(std::uint16_t);
template std::uint8_t InAt<6>(std::uint16_t);
template std::uint8_t InAt<7>(std::uint16_t);
template void OutAt<0>(std::uint16_t, std::uint8_t);
template void OutAt<1>(std::uint16_t, std::uint8_t);
template void OutAt<2>(std::uint16_t, std::uint8_t);
template void OutAt<3>(std::uint16_t, std::uint8_t);
template void OutAt<4>(std::uint16_t, std::uint8_t);
template void OutAt<5>(std::uint16_t, std::uint8_t);
template void OutAt<6>(std::uint16_t, std::uint8_t);
template void OutAt<7>(std::uint16_t, std::uint8_t);

void AssignLine(int com, std::uint16_t base, std::uint8_t irq, std::string_view text, bool utf8Caller) {
    if (!ValidCom(com)) return;
    Com& c = coms[static_cast<std::size_t>(com - 1)];
    Disconnect(c);
    PlaceChip(c, base, irq);
    c.text = std::string(Trimmed(text));
    c.utf8 = utf8Caller;
    Settle();
}

line::Line& AssignLoopback(int com, std::uint16_t base, std::uint8_t irq) {
    int index = ValidCom(com) ? com - 1 : 0;
    Com& c = coms[static_cast<std::size_t>(index)];
    AssignLine(index + 1, base, irq, "LOOPBACK");
    line::OpenLoopback(c.line);
    Connect(c, true);
    return c.line;
}

bool ConnectLine(std::uint16_t base) {
    Com* found = nullptr;
    for (Com& c : coms)
        if (c.base == base) {
            found = &c;
            break;
        }
    if (found == nullptr) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "%X", base);
        view::WriteStandardError(std::string("vexal: no COM port is set at base address ") + hex + "h");
        return false;
    }
    return OpenHostLine(*found, true);
}

const std::string& LastLineFailure() { return lineFailure; }

bool ConnectResidentLine(int com) {
    if (!ValidCom(com)) return false;
    Com& c = coms[static_cast<std::size_t>(com - 1)];
    if (c.connected && c.uart.line == nullptr) return true;
    if (!OpenHostLine(c, false)) return false;
    c.uart.line = nullptr;  // connected earlier for the chip (a test's loopback): the driver has it now
    CountCabled();
    // A loaded driver keeps RTS up; it lowers it itself to hold the caller back.
    c.line.rts = true;
    return true;
}

void KeepLinesServiced() { BeforeAccess(); }

bool LineIsStdio(int com) {
    if (!ValidCom(com)) return false;
    return line::NamesStdio(coms[static_cast<std::size_t>(com - 1)].text);
}

bool LineIsFromBbs(int com) {
    if (!ValidCom(com)) return false;
    line::Kind kind = line::KindNamed(coms[static_cast<std::size_t>(com - 1)].text);
    return kind == line::Kind::Handle || kind == line::Kind::Tcp;
}

Uart8250& ComUart(int com) { return coms[static_cast<std::size_t>(ValidCom(com) ? com - 1 : 0)].uart; }
line::Line& ComLine(int com) { return coms[static_cast<std::size_t>(ValidCom(com) ? com - 1 : 0)].line; }

void ServiceLines() {
    ServiceHosts();
    Settle();
}

void CloseLines() {
    for (Com& c : coms) Disconnect(c);
}

void ResetBus() {
    line::EndingRun(false);
    lineFailure.clear();
    for (std::size_t i = 0; i < coms.size(); ++i) {
        Com& c = coms[i];
        Disconnect(c);
        c.number = static_cast<int>(i + 1);
        c.text.clear();
        c.utf8 = false;
        c.uart = Uart8250{};
        c.line = line::Line{};
        PlaceChip(c, DefaultBase[i], DefaultIrq[i]);
    }
    CountCabled();
    lastLevels = 0;
    askingOnLine = {};
    drivenLines = 0;
    UpdateInterruptLines();
}

void Reset() {
    ResetInterrupts();
    ResetBus();
    ResetPic();
    ResetAnswers();
    ResetMemory();
    ResetResidentDrivers();
}

}  // namespace pc
