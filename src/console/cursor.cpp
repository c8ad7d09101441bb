#include "console/cursor.h"

#include "platform/pc/interrupts.h"

bool HasEgaOrBetter() {
    pc::Registers r;
    r.AH() = 0x12;
    r.BX = 0x0010;
    pc::Intr(0x10, r);
    return r.BX != 0x0010;
}

std::uint8_t DetectAdapter() {
    if (HasEgaOrBetter()) {
        pc::Registers r;
        r.AH() = 0x12;
        r.BL() = 0x10;
        pc::Intr(0x10, r);
        return r.BH() == 0 ? 3 : 2;
    }
    pc::Registers r;
    pc::Intr(0x11, r);
    return ((r.AL() >> 4) & 3) == 3 ? 0 : 1;
}

std::uint16_t CharHeight() {
    switch (DetectAdapter()) {
        case 0:
            return 14;
        case 1:
            return 8;
        default: {
            pc::Registers r;
            r.AX = 0x1130;
            r.BH() = 0;
            pc::Intr(0x10, r);
            return r.CX;
        }
    }
}

void CursorHide() {
    pc::Registers r;
    r.AH() = 0x01;
    r.CX = 0x2000;
    pc::Intr(0x10, r);
}

void CursorNormal() {
    pc::Registers r;
    r.AH() = 0x01;
    r.CH() = static_cast<std::uint8_t>(CharHeight() - 2);
    r.CL() = static_cast<std::uint8_t>(CharHeight() - 1);
    pc::Intr(0x10, r);
}
