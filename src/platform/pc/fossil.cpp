#include "platform/pc/fossil.h"

#include <array>
#include <string>

#include "platform/pc/interrupts.h"
#include "platform/pc/memory.h"
#include "platform/pc/resident.h"

namespace pc {

FossilStandIn FossilSettings;

namespace {

constexpr std::uint8_t Revision = 5;
constexpr std::uint16_t InfoSize = 19;
constexpr std::uint16_t BnuSignature = 0x69DC;

FarPointer identAddress;
bool answerAsBnu = false;
std::array<std::uint8_t, 4> speedCodes{};

constexpr std::array<std::uint32_t, 8> StandardSpeeds{19200, 38400, 300, 600, 1200, 2400, 4800, 9600};

// The line speed a set-speed call asks for, 0 to keep the line's own. Callers reuse the codes
// of 300, 600 and 1200 bit/s for 38401 and more, so from those codes alone the speed cannot be
// known: like a FOSSIL driver locked at the port's speed, the line then keeps the speed it has
// (the BNU form names the high speeds plainly).
std::uint32_t SpeedOf(const Registers& r) {
    const std::uint8_t code = static_cast<std::uint8_t>(r.AL() >> 5);
    if (answerAsBnu && r.BX == BnuSignature && r.CX == BnuSignature) {
        if (code == 3) return 57600;
        if (code == 4) return 115200;
    }
    if (code >= 2 && code <= 4) return 0;
    return StandardSpeeds[code];
}

// The status of function 03h, also the answer of 00h and 01h: AL always has bit 3 set.
std::uint16_t Status(const line::Line* l) {
    const std::uint8_t al = static_cast<std::uint8_t>((l != nullptr ? ModemStatus(*l) : 0) | 0x08);
    return static_cast<std::uint16_t>(LineStatus(l) << 8 | al);
}

std::uint16_t Free(std::size_t capacity, std::size_t held) {
    return static_cast<std::uint16_t>(held < capacity ? capacity - held : 0);
}

void DriverInfo(Registers& r, const line::Line* l) {
    std::array<std::uint8_t, InfoSize> block{};
    auto word = [&block](std::size_t at, std::uint16_t v) {
        block[at] = static_cast<std::uint8_t>(v & 0xFF);
        block[at + 1] = static_cast<std::uint8_t>(v >> 8);
    };
    word(0, InfoSize);
    block[2] = 5;  // the version of the interface it follows
    block[3] = Revision;
    word(4, identAddress.offset);
    word(6, identAddress.segment);
    word(8, static_cast<std::uint16_t>(line::InputCapacity));
    word(10, Free(line::InputCapacity, l != nullptr ? line::InputHeld(*l) : 0));
    word(12, static_cast<std::uint16_t>(line::OutputCapacity));
    word(14, Free(line::OutputCapacity, l != nullptr ? line::OutputHeld(*l) : 0));
    block[16] = 80;
    block[17] = 25;
    block[18] = r.DX < speedCodes.size() ? speedCodes[r.DX] : 0;
    const std::uint16_t count = r.CX < InfoSize ? r.CX : InfoSize;
    const FarPointer to{r.ES, r.DI};
    for (std::uint16_t i = 0; i < count; ++i) PokeByte(Advance(to, i), block[i]);
    r.AX = count;
}

void Fossil(Registers& r) {
    const std::uint16_t port = r.DX;
    switch (r.AH()) {
    case 0x00: {
        line::Line* l = ResidentLine(port);
        if (port < speedCodes.size()) speedCodes[port] = static_cast<std::uint8_t>(r.AL() & 0xE0);
        const std::uint32_t speed = SpeedOf(r);
        if (l != nullptr)
            line::SetFormat(*l, static_cast<std::uint16_t>(speed != 0 ? 115200 / speed : 0), static_cast<std::uint8_t>(r.AL() & 0x1F));
        r.AX = Status(l);
        break;
    }
    case 0x01: {
        line::Line* l = ResidentLine(port);
        if (l != nullptr && WaitForRoom(*l)) line::PutByte(*l, r.AL());
        r.AX = Status(l);
        break;
    }
    case 0x02: {
        line::Line* l = ResidentLine(port);
        const int byte = l != nullptr ? WaitForByte(*l) : -1;
        if (l != nullptr) line::TakeLineErrors(*l);  // a FOSSIL receive reports no line errors
        r.AX = byte >= 0 ? static_cast<std::uint16_t>(byte) : 0x8000;
        break;
    }
    case 0x03:
        r.AX = Status(ResidentLine(port));
        break;
    case 0x04:
        if (line::Line* l = ResidentLine(port, LineUse::Retry)) {
            line::SetControl(*l, true, true);
            r.AX = 0x1954;
            r.BL() = 0x1B;
            r.BH() = Revision;
        }
        break;
    case 0x06:
        if (line::Line* l = ResidentLine(port)) line::SetControl(*l, r.AL() != 0, l->rts);
        break;
    case 0x08:
        if (line::Line* l = ResidentLine(port)) WaitUntilSent(*l);
        break;
    case 0x09:
        if (line::Line* l = ResidentLine(port)) line::PurgeOutput(*l);
        break;
    case 0x0A:
        if (line::Line* l = ResidentLine(port)) line::PurgeInput(*l);
        break;
    case 0x1B:
        DriverInfo(r, ResidentLine(port, LineUse::IfOpen));
        break;
    default:  // 05h deinitialise among them: the line and DTR stay as they are
        break;
    }
}

}  // namespace

void InstallFossil() {
    if (!FossilSettings.Loaded) return;
    answerAsBnu = FossilSettings.Bnu;
    const char* ident = answerAsBnu ? FossilBnuIdent : FossilIdent;
    identAddress = ReserveResident(static_cast<std::uint16_t>(std::char_traits<char>::length(ident) + 1));
    PokeZeroTerminated(identAddress, ident);
    SetVector(0x14, CodeAddress(&Fossil));
}

void ResetFossil() {
    FossilSettings = FossilStandIn{};
    identAddress = FarPointer{};
    answerAsBnu = false;
    speedCodes.fill(0);
}

}  // namespace pc
