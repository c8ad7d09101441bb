// The BIOS and DOS services the program calls by software interrupt, as the host answers them.
//
// INT 10h (video): AH=01h sets the cursor shape in the screen model; AH=12h BL=10h answers as an
// EGA/VGA BIOS (BH 0: colour setting); AX=1130h gives the font height in CX. INT 11h gives the
// equipment word (80x25 colour). INT 21h: AH=25h and 35h set and get interrupt vectors (DS:DX in,
// ES:BX out); AX=3000h, 3306h and 2B01h, and INT 2Fh AX=1600h, answer so that no multitasker is
// found (DOS 4, no DESQview, no Windows); INT 2Fh AX=1000h reports file sharing present, since
// Linux lets several nodes open the same files. INT 28h, INT 2Fh AX=1680h and INT 15h AX=1000h
// give up the time slice: they let pending interrupts in and hand the output to the host (the
// lines, the sysop's screen) without sleeping (the host schedules the program itself; a waiting
// loop sleeps in the idle wait). Any other INT 15h call is accepted and does nothing.
//
// Tests replace the answers (to play OS/2, DESQview, Windows, Windows NT or DOS 5/6) and read
// which calls were made through the interrupt log (platform/pc/interrupts.h).
#pragma once

#include <cstdint>
#include <span>

#include "platform/pc/interrupts.h"

namespace pc {

struct BiosAnswers {
    // INT 21h AX=3000h: AL major, AH minor version.
    std::uint8_t DosMajor = 4;
    std::uint8_t DosMinor = 0;
    // INT 21h AX=3306h (true version): AL (FFh: not supported, as before DOS 5), BX.
    std::uint8_t TrueVersionAl = 0xFF;
    std::uint16_t TrueVersionBx = 0x0000;
    // INT 21h AX=2B01h CX=4445h DX=5351h: AL FFh when DESQview is absent.
    std::uint8_t DesqviewAl = 0xFF;
    // INT 2Fh AX=1600h: AL 0 (or 80h, 1, FFh) when Windows in enhanced mode is absent.
    std::uint8_t WindowsAl = 0x00;
    // INT 2Fh AX=1000h: AL FFh when file sharing is installed.
    std::uint8_t ShareAl = 0xFF;

    // INT 10h AH=12h BL=10h: an EGA-class BIOS changes BX; BH 0 colour, 1 monochrome setting.
    bool EgaBios = true;
    std::uint8_t EgaBh = 0;
    // INT 10h AX=1130h: CX, scan lines per character of the current font.
    std::uint16_t FontHeight = 16;
    // INT 11h: AX, the equipment word (bits 4..5: 10b = 80x25 colour, 11b = 80x25 monochrome).
    std::uint16_t Equipment = 0x0020;
};

extern BiosAnswers Answers;
void ResetAnswers();

// The routines behind the power-on vector table.
struct BiosVector {
    std::uint8_t number;
    Handler handler;
};
std::span<const BiosVector> BiosVectors();

// What a hardware interrupt nobody claimed does: masks its line and ends the interrupt.
void UnexpectedHardwareInterrupt(Registers& regs);

}  // namespace pc
