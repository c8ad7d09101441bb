// The INT 14h calls the program made, from the interrupt log, for comparing register sequences.
#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

#include "platform/pc/interrupts.h"

struct Int14Call {
    std::uint16_t AX = 0, BX = 0, CX = 0, DX = 0;
    friend bool operator==(const Int14Call&, const Int14Call&) = default;
    friend std::ostream& operator<<(std::ostream& os, const Int14Call& c) {
        auto hex = [&os](const char* name, std::uint16_t v) {
            os << name << '=' << std::hex << std::uppercase << v << std::dec << ' ';
        };
        hex("AX", c.AX);
        hex("BX", c.BX);
        hex("CX", c.CX);
        hex("DX", c.DX);
        return os;
    }
};

inline std::vector<Int14Call> Int14Calls() {
    std::vector<Int14Call> calls;
    for (const pc::InterruptCall& c : pc::InterruptLog())
        if (c.number == 0x14) calls.push_back(Int14Call{c.in.AX, c.in.BX, c.in.CX, c.in.DX});
    return calls;
}

// Only the function numbers (AH), in order.
inline std::vector<int> Int14Functions() {
    std::vector<int> functions;
    for (const Int14Call& c : Int14Calls()) functions.push_back(c.AX >> 8);
    return functions;
}
