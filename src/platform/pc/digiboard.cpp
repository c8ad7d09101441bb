#include "platform/pc/digiboard.h"

#include <string>

#include "platform/pc/interrupts.h"
#include "platform/pc/memory.h"
#include "platform/pc/resident.h"

namespace pc {

DigiBoardStandIn DigiBoardSettings;

namespace {

FarPointer nameAddress;

constexpr std::uint8_t LineErrorBits = 0x1E;  // overrun, parity, framing, break: as the line keeps them
constexpr std::uint8_t TimeOut = 0x80;

void Information(Registers& r) {
    switch (r.AL()) {
    case 0xFF:
        r.ES = nameAddress.segment;
        r.BX = nameAddress.offset;
        r.AH() = 0;
        break;
    case 0x01:
        r.BX = DigiBoardVersion;
        r.AX = DigiBoardRelease;
        break;
    case 0x02:
        r.AX = DigiBoardType;
        break;
    default:
        r.AH() = 0xFF;
        break;
    }
}

void DigiBoard(Registers& r) {
    const std::uint16_t port = r.DX;
    switch (r.AH()) {
    case 0x01: {
        line::Line* l = ResidentLine(port);
        if (l != nullptr && WaitForRoom(*l)) line::PutByte(*l, r.AL());
        r.AH() = LineStatus(l);
        break;
    }
    case 0x02: {
        line::Line* l = ResidentLine(port);
        const int byte = l != nullptr ? WaitForByte(*l) : -1;
        if (byte < 0) {
            r.AX = static_cast<std::uint16_t>(TimeOut << 8);
        } else {
            r.AL() = static_cast<std::uint8_t>(byte);
            r.AH() = static_cast<std::uint8_t>(line::TakeLineErrors(*l) & LineErrorBits);
        }
        break;
    }
    case 0x03: {
        line::Line* l = ResidentLine(port);
        r.AH() = LineStatus(l);
        r.AL() = l != nullptr ? ModemStatus(*l) : 0;
        break;
    }
    case 0x06:
        Information(r);
        break;
    case 0x0C:
        if (line::Line* l = ResidentLine(port, LineUse::Retry)) {
            line::SetControl(*l, true, true);
            r.AH() = 0;
        } else {
            r.AH() = 0xFF;
        }
        break;
    case 0x11:
        if (line::Line* l = ResidentLine(port)) WaitUntilSent(*l);
        break;
    default:  // 09h and F4h among them: the host line keeps its settings
        break;
    }
}

}  // namespace

void InstallDigiBoard() {
    if (!DigiBoardSettings.Loaded) return;
    nameAddress = ReserveResident(static_cast<std::uint16_t>(std::char_traits<char>::length(DigiBoardName) + 1));
    PokeZeroTerminated(nameAddress, DigiBoardName);
    SetVector(0x14, CodeAddress(&DigiBoard));
}

void ResetDigiBoard() {
    DigiBoardSettings = DigiBoardStandIn{};
    nameAddress = FarPointer{};
}

}  // namespace pc
