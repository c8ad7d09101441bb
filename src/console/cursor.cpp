#include "console/cursor.h"

#include "platform/pc_interrupts.h"

bool HasEgaOrBetter() {
    pc::Registers r;
    r.setAh(0x12);
    r.bx = 0x0010;
    pc::Intr(0x10, r);
    return r.bx != 0x0010;
}

std::uint8_t DetectAdapter() {
    if (HasEgaOrBetter()) {
        pc::Registers r;
        r.setAh(0x12);
        r.setBl(0x10);
        pc::Intr(0x10, r);
        return r.bh() == 0 ? 3 : 2;
    }
    pc::Registers r;
    pc::Intr(0x11, r);
    return ((r.al() >> 4) & 3) == 3 ? 0 : 1;
}

std::uint16_t CharHeight() {
    switch (DetectAdapter()) {
        case 0:
            return 14;
        case 1:
            return 8;
        default: {
            pc::Registers r;
            r.ax = 0x1130;
            r.setBh(0);
            pc::Intr(0x10, r);
            return r.cx;
        }
    }
}

void CursorHide() {
    pc::Registers r;
    r.setAh(0x01);
    r.cx = 0x2000;
    pc::Intr(0x10, r);
}

void CursorNormal() {
    pc::Registers r;
    r.setAh(0x01);
    r.setCh(static_cast<std::uint8_t>(CharHeight() - 2));
    r.setCl(static_cast<std::uint8_t>(CharHeight() - 1));
    pc::Intr(0x10, r);
}
