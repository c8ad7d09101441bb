#include "platform/pc/resident.h"

#include <array>

#include "platform/pc/bus.h"
#include "platform/pc/digiboard.h"
#include "platform/pc/fossil.h"
#include "platform/pc/interrupts.h"

namespace pc {
namespace {

enum class State : std::uint8_t { Untried, Open, Failed };
std::array<State, ComCount> states{};

bool Carrier(const line::Line& l) { return line::Modem(l).dcd; }

// The driver's receive buffer is the line's: the caller is held back (RTS low) while it is
// nearly full and let go once it is a quarter full.
constexpr std::size_t HoldAt = line::InputCapacity * 3 / 4;
constexpr std::size_t ResumeAt = line::InputCapacity / 4;

void HoldBackWhenFull(line::Line& l) {
    const std::size_t held = line::InputHeld(l);
    if (l.rts && held >= HoldAt)
        line::SetControl(l, l.dtr, false);
    else if (!l.rts && held <= ResumeAt)
        line::SetControl(l, l.dtr, true);
}

}  // namespace

line::Line* ResidentLine(std::uint16_t port, LineUse use) {
    KeepLinesServiced();
    if (port >= ComCount) return nullptr;
    State& state = states[port];
    const bool tryNow = state == State::Open || (use == LineUse::Open && state == State::Untried) ||
                        use == LineUse::Retry;
    if (!tryNow) return nullptr;
    const int com = port + 1;
    state = ConnectResidentLine(com) ? State::Open : State::Failed;
    if (state != State::Open) return nullptr;
    line::Line& l = ComLine(com);
    HoldBackWhenFull(l);
    return &l;
}

bool WaitForRoom(line::Line& l) {
    while (!line::HasRoom(l)) {
        if (!Carrier(l)) return false;
        WaitForInterrupt();
    }
    return true;
}

int WaitForByte(line::Line& l) {
    for (;;) {
        int byte = line::TakeByte(l);
        if (byte >= 0) return byte;
        if (!Carrier(l)) return -1;
        WaitForInterrupt();
    }
}

void WaitUntilSent(line::Line& l) {
    for (;;) {
        line::Flush(l);
        if (line::OutputHeld(l) == 0 || !Carrier(l)) return;
        WaitForInterrupt();
    }
}

std::uint8_t LineStatus(const line::Line* l) {
    if (l == nullptr) return 0x60;
    std::uint8_t ah = 0;
    if (line::InputHeld(*l) > 0) ah |= 0x01;
    if (line::HasRoom(*l)) ah |= 0x20;
    if (line::OutputHeld(*l) == 0) ah |= 0x40;
    return ah;
}

std::uint8_t ModemStatus(const line::Line& l) {
    line::ModemLines m = line::Modem(l);
    return static_cast<std::uint8_t>((m.cts ? 0x10 : 0) | (m.dsr ? 0x20 : 0) | (m.ri ? 0x40 : 0) | (m.dcd ? 0x80 : 0));
}

void ResetResidentDrivers() {
    states.fill(State::Untried);
    ResetFossil();
    ResetDigiBoard();
}

}  // namespace pc
