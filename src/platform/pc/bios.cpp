#include "platform/pc/bios.h"

#include <array>

#include "platform/clock/event_wait.h"
#include "platform/pc/bus.h"
#include "platform/screen/crt.h"

namespace pc {

BiosAnswers Answers;

void ResetAnswers() { Answers = BiosAnswers{}; }

namespace {


void Video(Registers& r) {
    if (r.AH() == 0x01) {
        crt::SetCursorShape(r.CH(), r.CL());
    } else if (r.AH() == 0x12 && r.BL() == 0x10) {
        if (Answers.EgaBios) {
            r.BH() = Answers.EgaBh;
            r.BL() = 0x03;  // 256K of video memory
            r.CX = 0x0009;  // feature bits and switch setting of a VGA
        }
    } else if (r.AX == 0x1130) {
        if (Answers.EgaBios) {
            r.CX = Answers.FontHeight;
            r.DL() = crt::Rows - 1;
        }
    }
}

void Equipment(Registers& r) { r.AX = Answers.Equipment; }

// A time-slice release lets pending interrupts in and hands what the program wrote to the host
// (the sysop sees the screen as it is now), but does not sleep: the host schedules the program
// by itself, and every loop that waits sleeps in the idle wait until something arrives or its
// time comes. Nor does it take anything in, so what a waiting loop tested just before stays true
// until it sleeps.
void IdleWait() {
    Sti();
    events::Flush();
}

void System(Registers& r) {
    if (r.AX == 0x1000) IdleWait();  // DESQview's give-up-time-slice
}

void Dos(Registers& r) {
    switch (r.AH()) {
    case 0x25:
        SetVector(r.AL(), FarPointer{r.DS, r.DX});
        break;
    case 0x35: {
        FarPointer v = GetVector(r.AL());
        r.ES = v.segment;
        r.BX = v.offset;
        break;
    }
    case 0x30:
        r.AL() = Answers.DosMajor;
        r.AH() = Answers.DosMinor;
        break;
    case 0x33:
        if (r.AL() == 0x06) {
            r.AL() = Answers.TrueVersionAl;
            r.BX = Answers.TrueVersionBx;
        }
        break;
    case 0x2B:
        r.AL() = Answers.DesqviewAl;  // the host's date is never set
        break;
    default:
        break;
    }
}

void DosIdle(Registers&) { IdleWait(); }

void Multiplex(Registers& r) {
    switch (r.AX) {
    case 0x1000:
        r.AL() = Answers.ShareAl;
        break;
    case 0x1600:
        r.AL() = Answers.WindowsAl;
        break;
    case 0x1680:
        IdleWait();
        r.AL() = 0x00;
        break;
    default:
        break;
    }
}

constexpr std::array<BiosVector, 6> Table{{
    {0x10, &Video},
    {0x11, &Equipment},
    {0x15, &System},
    {0x21, &Dos},
    {0x28, &DosIdle},
    {0x2F, &Multiplex},
}};

}  // namespace

std::span<const BiosVector> BiosVectors() { return Table; }

void UnexpectedHardwareInterrupt(Registers&) {
    Out(0x20, 0x0B);  // read the in-service register
    std::uint8_t master = In(0x20);
    Out(0x20, 0x0A);
    if ((master & 0x04) != 0) {
        Out(0xA0, 0x0B);
        std::uint8_t slave = In(0xA0);
        Out(0xA0, 0x0A);
        for (int i = 0; i < 8; ++i) {
            if ((slave & (1u << i)) != 0) {
                Out(0xA1, static_cast<std::uint8_t>(In(0xA1) | (1u << i)));
                break;
            }
        }
        Out(0xA0, 0x20);
        Out(0x20, 0x20);
        return;
    }
    for (int i = 0; i < 8; ++i) {
        if ((master & (1u << i)) != 0) {
            Out(0x21, static_cast<std::uint8_t>(In(0x21) | (1u << i)));
            break;
        }
    }
    Out(0x20, 0x20);
}

}  // namespace pc
