#include "door/multitasker.h"

#include "config/caller_info.h"
#include "door/door_colours.h"
#include "platform/pc/interrupts.h"
#include "platform/screen/crt.h"

std::uint8_t MultitaskerKind = 0;

namespace {

pc::Registers Call(std::uint8_t interrupt, std::uint16_t ax) {
    pc::Registers r;
    r.AX = ax;
    pc::Intr(interrupt, r);
    return r;
}

constexpr const char* ReportTexts[] = {
    "No Multiplexer Detected",      "DESQview Detected", "Windows 3.xx Detected",
    "OS/2 Detected",                "Win/NT Detected",   "Dos 5.0 with Network Detected",
    "Dos 5.0+ Detected",
};

}  // namespace

void DetectMultitasker() {
    MultitaskerKind = 0;
    bool os2 = false, desqview = false, windows = false, windowsNt = false;
    int trueMajor = 0;

    const std::uint8_t major = Call(0x21, 0x3000).AL();
    if (major == 10 || major == 20) os2 = true;
    if (!os2) {
        pc::Registers r;
        r.AX = 0x2B01;
        r.CX = 0x4445;
        r.DX = 0x5351;
        pc::Intr(0x21, r);
        desqview = r.AL() != 0xFF;
    }
    if (!desqview && !os2) {
        const std::uint8_t al = Call(0x2F, 0x1600).AL();
        windows = !(al == 0x00 || al == 0x01 || al == 0x80 || al == 0xFF);
        if (!windows && major >= 5 && major <= 9) {
            const pc::Registers r = Call(0x21, 0x3306);
            trueMajor = r.BL();
            windowsNt = r.BX == 0x3205;
        }
    }
    if (desqview)
        MultitaskerKind = 1;
    else if (windows)
        MultitaskerKind = 2;
    else if (os2)
        MultitaskerKind = 3;
    else if (windowsNt)
        MultitaskerKind = 4;
    else if (trueMajor >= 5)
        MultitaskerKind = 5;
}

void ReleaseTimeSlice() {
    switch (MultitaskerKind) {
        case 1:
            Call(0x15, 0x101A);
            Call(0x15, 0x1000);
            Call(0x15, 0x1025);
            break;
        case 2:
        case 4:
        case 5:
            Call(0x2F, 0x1680);
            break;
        case 3:
            Call(0x2F, 0x1680);
            Call(0x28, 0);
            break;
        default:
            Call(0x28, 0);
            break;
    }
}

void ReportMultitasker(std::string_view ident) {
    DoorSetColour(2, 0);
    crt::WriteLn(MultitaskerKind < 7 ? ReportTexts[MultitaskerKind] : ReportTexts[0]);
    if (CallerInfo.UseFossil || CallerInfo.UseDigi) {
        DoorSetForeground(10);
        crt::WriteLn(ident);
    }
    DoorSetColour(7, 0);
    ReleaseTimeSlice();
}
