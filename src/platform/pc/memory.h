// The virtual PC's real-mode memory: one megabyte of bytes addressed by segment:offset, shared
// by the program and the resident drivers. It holds what the two hand each other through far
// pointers in registers: a buffer of the program that a driver fills in, a driver's name that
// the program reads. The vector table and the code addresses (platform/pc/interrupts.h) live
// apart from it.
//
// An address is segment * 16 + offset, wrapping at 1 MiB as on an 8086; words are little-endian
// and a far pointer in memory is its offset word followed by its segment word.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/pc/registers.h"

namespace pc {

inline constexpr std::uint32_t MemorySize = 0x100000;

// The address index bytes after p (the offset wraps within the segment).
FarPointer Advance(FarPointer p, std::uint16_t index);

std::uint8_t PeekByte(FarPointer p);
std::uint16_t PeekWord(FarPointer p);
FarPointer PeekFar(FarPointer p);
void PokeByte(FarPointer p, std::uint8_t value);
void PokeWord(FarPointer p, std::uint16_t value);
void PokeFar(FarPointer p, FarPointer value);

// The bytes before the first zero byte at p, at most maxBytes of them.
std::string PeekZeroTerminated(FarPointer p, std::size_t maxBytes);
// Stores the text followed by a zero byte.
void PokeZeroTerminated(FarPointer p, std::string_view text);

// Memory that a resident driver keeps for itself while it is loaded (until ResetMemory), in
// whole paragraphs below the program. Null when that area is used up.
FarPointer ReserveResident(std::uint16_t bytes);

// A buffer of the program on its stack, zero-filled, for as long as the object lives: the
// program passes its address to a driver in a segment and an offset register, as a local
// variable's address is passed on a PC. Buffers are released in the reverse order of taking.
class StackBuffer {
public:
    explicit StackBuffer(std::uint16_t bytes);
    ~StackBuffer();
    StackBuffer(const StackBuffer&) = delete;
    StackBuffer& operator=(const StackBuffer&) = delete;
    FarPointer address() const { return address_; }

private:
    FarPointer address_;
    std::uint16_t previousTop_;
};

// All bytes zero, no resident memory handed out, the stack empty.
void ResetMemory();

}  // namespace pc
