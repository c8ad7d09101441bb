// DOS open codes, and the one the program uses for every existing record file it opens.
#pragma once

#include <cstdint>

namespace dos {

// Open codes: access in bits 0..2 (0 read, 1 write, 2 read and write), sharing in bits 4..6
// (0 compatibility, 1 deny all, 2 deny write, 3 deny read, 4 deny none). Linux has no sharing
// modes; concurrent nodes coordinate through LockRecordFile.
inline constexpr std::uint8_t OpenReadWrite = 2;
inline constexpr std::uint8_t OpenReadOnlyDenyNone = 64;
inline constexpr std::uint8_t OpenReadWriteDenyNone = 66;

// The same sharing with read access only, for files the program only reads.
constexpr std::uint8_t ReadAccessOf(std::uint8_t openCode) { return static_cast<std::uint8_t>(openCode & 0xF8); }

}  // namespace dos

// The program-wide DOS open code for existing record files: 2, 66 or 64 (set once SHARE is known
// to be loaded or not).
extern std::uint8_t RecordOpenMode;
