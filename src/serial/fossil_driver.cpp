#include "serial/fossil_driver.h"

#include "platform/pc/interrupts.h"
#include "platform/pc/memory.h"

namespace {

constexpr std::uint8_t FossilInterrupt = 0x14;
constexpr std::uint16_t InfoBlockSize = 19;
constexpr std::uint16_t BnuSignature = 0x69DC;

pc::Registers Call(std::uint8_t function, std::uint16_t port, pc::Registers r = {}) {
    r.AH() = function;
    r.DX = port;
    pc::Intr(FossilInterrupt, r);
    return r;
}

// Bits 7..5 of AL. The table knows nothing above 38400, so three of its codes stand for the
// higher speeds as well.
std::uint8_t StandardSpeedCode(std::int32_t speed) {
    if (speed > 76800) return 0x80;
    if (speed > 57600) return 0x60;
    switch (speed) {
    case 300: return 0x40;
    case 600: return 0x60;
    case 1200: return 0x80;
    case 2400: return 0xA0;
    case 4800: return 0xC0;
    case 9600: return 0xE0;
    default: break;
    }
    if (speed > 9600 && speed <= 19200) return 0x00;
    if (speed > 19200 && speed <= 38400) return 0x20;
    if (speed > 38400 && speed <= 57600) return 0x40;
    return 0x00;
}

}  // namespace

void FossilDeinitialise(std::uint16_t port) { Call(0x05, port); }

bool FossilInitialise(std::uint16_t port) {
    pc::Registers r;
    r.BX = 0;
    return Call(0x04, port, r).AX == 0x1954;
}

void FossilPurgeOutput(std::uint16_t port) { Call(0x09, port); }
void FossilPurgeInput(std::uint16_t port) { Call(0x0A, port); }

void FossilSetSpeed(std::uint16_t port, std::int32_t speed, bool bnu) {
    pc::Registers r;
    if (bnu && speed > 38400) {
        r.AL() = speed > 57600 ? 0x83 : 0x63;
        r.BX = BnuSignature;
        r.CX = BnuSignature;
    } else {
        r.AL() = static_cast<std::uint8_t>(StandardSpeedCode(speed) | 0x03);
    }
    Call(0x00, port, r);
}

void FossilTransmit(std::uint16_t port, std::uint8_t ch) {
    pc::Registers r;
    r.AL() = ch;
    Call(0x01, port, r);
}

bool FossilDataReady(std::uint16_t port) { return (Call(0x03, port).AH() & 0x01) != 0; }

std::uint8_t FossilReceive(std::uint16_t port) {
    if (!FossilDataReady(port)) return 0;
    return Call(0x02, port).AL();
}

bool FossilCarrier(std::uint16_t port) { return (Call(0x03, port).AL() & 0x80) != 0; }

void FossilFlush(std::uint16_t port) { Call(0x08, port); }

void FossilDriverInfo(std::uint16_t port, FossilInfo& info) {
    pc::StackBuffer block(InfoBlockSize);
    const pc::FarPointer at = block.address();
    pc::Registers r;
    r.CX = InfoBlockSize;
    r.ES = at.segment;
    r.DI = at.offset;
    Call(0x1B, port, r);
    info.InSize = pc::PeekWord(pc::Advance(at, 8));
    info.InFree = pc::PeekWord(pc::Advance(at, 10));
    info.OutSize = pc::PeekWord(pc::Advance(at, 12));
    info.OutFree = pc::PeekWord(pc::Advance(at, 14));
    // A driver that filled in nothing leaves the pointer null: no text, rather than whatever
    // lies at the bottom of memory.
    const pc::FarPointer ident = pc::PeekFar(pc::Advance(at, 4));
    info.Ident = ident.null() ? std::string() : pc::PeekZeroTerminated(ident, decltype(info.Ident)::Capacity);
}
