// Single-precision numbers in Microsoft Binary Format, as the BASIC of the day wrote them: three
// mantissa bytes, least significant first, with the sign in bit 7 of the third, then the
// exponent byte. Exponent 0 is the value 0.
#pragma once

#include <cstdint>

double MbfSingleValue(const std::uint8_t* bytes);  // 4 bytes
