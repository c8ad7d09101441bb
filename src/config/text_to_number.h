// The number conversion shared by every configuration reader and by the door's number input.
#pragma once

#include <cstdint>
#include <string_view>

struct NumberResult {
    std::int32_t value = 0;  // 0 when the conversion failed
    bool ok = false;
};

// Leading spaces, an optional sign, then decimal digits or "$" and hexadecimal digits, and
// nothing else: a trailing space, a decimal point, an empty text or a value outside the 32-bit
// signed range fails. Callers keep the low 8, 16 or 32 bits of the value as their field needs.
NumberResult TextToNumber(std::string_view text);
