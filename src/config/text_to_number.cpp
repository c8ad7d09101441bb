#include "config/text_to_number.h"

namespace {

int DigitValue(char c, int base) {
    int d = -1;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    return d;
}

}  // namespace

NumberResult TextToNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    int base = 10;
    if (i < text.size() && text[i] == '$') {
        base = 16;
        ++i;
    }
    if (i == text.size()) return {};

    // The magnitude is gathered in 64 bits and checked after every digit, so no length of
    // digits can overflow it.
    constexpr std::int64_t Limit = 2147483648LL;  // the magnitude of the most negative value
    std::int64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        int d = DigitValue(text[i], base);
        if (d < 0) return {};
        magnitude = magnitude * base + d;
        if (magnitude > Limit) return {};
    }
    if (!negative && magnitude == Limit) return {};
    return {static_cast<std::int32_t>(negative ? -magnitude : magnitude), true};
}
