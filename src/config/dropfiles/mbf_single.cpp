#include "config/dropfiles/mbf_single.h"

#include <cmath>

double MbfSingleValue(const std::uint8_t* bytes) {
    int exponent = bytes[3];
    if (exponent == 0) return 0.0;
    std::uint32_t mantissa = bytes[0] | (bytes[1] << 8) | ((bytes[2] & 0x7F) << 16);
    double value = std::ldexp(1.0 + mantissa / 8388608.0, exponent - 129);  // 2^23
    return (bytes[2] & 0x80) ? -value : value;
}
