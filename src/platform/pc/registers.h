// The processor's register record as software interrupts take and return it, and far pointers.
//
// A far pointer is a segment and an offset, as DOS hands out interrupt vectors (INT 21h functions
// 25h and 35h pass them in DS:DX and ES:BX). Code addresses on the virtual PC are such pairs:
// pc::CodeAddress gives a routine one, and the vector table holds them.
#pragma once

#include <cstdint>

namespace pc {

struct FarPointer {
    std::uint16_t segment = 0;
    std::uint16_t offset = 0;
    friend bool operator==(const FarPointer&, const FarPointer&) = default;
    bool null() const { return segment == 0 && offset == 0; }
};

// One half of a 16-bit register, usable as an 8-bit value and assignable.
class ByteRegister {
public:
    ByteRegister(std::uint16_t& word, bool high) : word_(word), high_(high) {}
    operator std::uint8_t() const {
        return static_cast<std::uint8_t>(high_ ? word_ >> 8 : word_ & 0xFF);
    }
    ByteRegister& operator=(std::uint8_t value) {
        word_ = high_ ? static_cast<std::uint16_t>((word_ & 0x00FF) | (value << 8))
                      : static_cast<std::uint16_t>((word_ & 0xFF00) | value);
        return *this;
    }
    ByteRegister& operator=(const ByteRegister& other) { return *this = static_cast<std::uint8_t>(other); }

private:
    std::uint16_t& word_;
    bool high_;
};

struct Registers {
    std::uint16_t AX = 0, BX = 0, CX = 0, DX = 0, SI = 0, DI = 0, ES = 0, DS = 0, BP = 0, Flags = 0;

    ByteRegister AL() { return {AX, false}; }
    ByteRegister AH() { return {AX, true}; }
    ByteRegister BL() { return {BX, false}; }
    ByteRegister BH() { return {BX, true}; }
    ByteRegister CL() { return {CX, false}; }
    ByteRegister CH() { return {CX, true}; }
    ByteRegister DL() { return {DX, false}; }
    ByteRegister DH() { return {DX, true}; }
    std::uint8_t AL() const { return static_cast<std::uint8_t>(AX & 0xFF); }
    std::uint8_t AH() const { return static_cast<std::uint8_t>(AX >> 8); }
    std::uint8_t BL() const { return static_cast<std::uint8_t>(BX & 0xFF); }
    std::uint8_t BH() const { return static_cast<std::uint8_t>(BX >> 8); }
    std::uint8_t CL() const { return static_cast<std::uint8_t>(CX & 0xFF); }
    std::uint8_t CH() const { return static_cast<std::uint8_t>(CX >> 8); }
    std::uint8_t DL() const { return static_cast<std::uint8_t>(DX & 0xFF); }
    std::uint8_t DH() const { return static_cast<std::uint8_t>(DX >> 8); }
};

inline constexpr std::uint16_t CarryFlag = 0x0001;
inline constexpr std::uint16_t InterruptFlag = 0x0200;

}  // namespace pc
