#include "serial/digi_driver.h"

#include <array>
#include <string>

#include "platform/pc/interrupts.h"
#include "platform/pc/memory.h"

bool DigiTxReady = false;

namespace {

constexpr std::uint8_t DigiInterrupt = 0x14;
constexpr std::uint8_t NotAnswered = 0xFF;
constexpr std::uint8_t TxReadyBit = 0x20;
// Time-out, framing, parity and overrun: the byte is not to be trusted.
constexpr std::uint8_t ReceiveErrors = 0x8E;

constexpr std::array<const char*, 5> BoardNames{"COM/Xi", "MC/Xi", "PC/Xe", "PC/Xi", "PC/Xm"};

pc::Registers Call(std::uint8_t function, std::uint16_t port, pc::Registers r = {}) {
    r.AH() = function;
    r.DX = port;
    pc::Intr(DigiInterrupt, r);
    return r;
}

pc::Registers Information(std::uint16_t port, std::uint8_t which) {
    pc::Registers r;
    r.AL() = which;
    if (which == 0x02) r.BX = 0;
    return Call(0x06, port, r);
}

}  // namespace

bool DigiOpen(std::uint16_t port) {
    const bool opened = Call(0x0C, port).AH() != NotAnswered;
    pc::Registers r;
    r.AL() = 0x00;
    Call(0xF4, port, r);
    DigiTxReady = false;
    return opened;
}

void DigiSetSpeed(std::uint16_t port) { Call(0x09, port); }

void DigiTransmit(std::uint16_t port, std::uint8_t ch) {
    pc::Registers r;
    r.AL() = ch;
    DigiTxReady = (Call(0x01, port, r).AH() & TxReadyBit) != 0;
}

bool DigiDataReady(std::uint16_t port) { return (Call(0x03, port).AH() & 0x01) != 0; }

std::uint8_t DigiReceive(std::uint16_t port) {
    if (!DigiDataReady(port)) return 0;
    const pc::Registers r = Call(0x02, port);
    return (r.AH() & ReceiveErrors) == 0 ? r.AL() : 0;
}

bool DigiCarrier(std::uint16_t port) {
    const pc::Registers r = Call(0x03, port);
    DigiTxReady = (r.AH() & TxReadyBit) != 0;
    return (r.AL() & 0x80) != 0;
}

void DigiFlush(std::uint16_t port) { Call(0x11, port); }

Text DigiIdent(std::uint16_t port) {
    std::string name;
    const pc::Registers named = Information(port, 0xFF);
    const pc::FarPointer at{named.ES, named.BX};
    // A null pointer names nothing, rather than whatever lies at the bottom of memory.
    if (named.AH() != NotAnswered && !at.null()) name = pc::PeekZeroTerminated(at, 8);

    std::string version, tail = " ";
    const pc::Registers versioned = Information(port, 0x01);
    if (versioned.AH() != NotAnswered) {
        version = " Version[" + std::to_string(versioned.BX) + "] : ";
        tail = std::to_string(versioned.AX);
    }

    std::string board;
    const pc::Registers boarded = Information(port, 0x02);
    if (boarded.AH() != NotAnswered) {
        const std::uint8_t type = boarded.AL();
        board = type >= 1 && type <= 5 ? BoardNames[type - 1] : std::to_string(type);
    }
    return Text(name + version + board + tail);
}
