#include "game/puzzle_records.h"

namespace {

template <std::size_t N>
void DecodeText(const ClueBytes& b, std::size_t at, CountedText<N>& t) {
    std::uint8_t len = b[at];
    if (len > N) len = N;
    for (std::size_t i = 0; i < N; ++i) t.bytes[i] = static_cast<char>(b[at + 1 + i]);
    t.len = len;
}

template <std::size_t N>
void EncodeText(ClueBytes& b, std::size_t at, const CountedText<N>& t) {
    b[at] = t.len;
    for (std::size_t i = 0; i < N; ++i) b[at + 1 + i] = static_cast<std::uint8_t>(t.bytes[i]);
}

std::int16_t DecodeInt16(const ClueBytes& b, std::size_t at) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8)));
}

void EncodeInt16(ClueBytes& b, std::size_t at, std::int16_t v) {
    auto u = static_cast<std::uint16_t>(v);
    b[at] = static_cast<std::uint8_t>(u & 0xFF);
    b[at + 1] = static_cast<std::uint8_t>(u >> 8);
}

}  // namespace

ClueRecord DecodeClue(const ClueBytes& b) {
    ClueRecord c;
    c.Direction = b[0];
    c.Row = DecodeInt16(b, 1);
    c.Column = DecodeInt16(b, 3);
    DecodeText(b, 5, c.Label);
    DecodeText(b, 7, c.ClueText);
    DecodeText(b, 53, c.Answer);
    c.Solved = b[63];
    return c;
}

ClueBytes EncodeClue(const ClueRecord& c) {
    ClueBytes b{};
    b[0] = c.Direction;
    EncodeInt16(b, 1, c.Row);
    EncodeInt16(b, 3, c.Column);
    EncodeText(b, 5, c.Label);
    EncodeText(b, 7, c.ClueText);
    EncodeText(b, 53, c.Answer);
    b[63] = c.Solved;
    return b;
}
