#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(Cp437, GlyphsBothWays) {
    struct Case {
        std::uint8_t byte;
        char32_t unicode;
    };
    for (const Case& c : {Case{'A', U'A'}, Case{0x82, U'é'}, Case{0x9E, U'₧'}, Case{0xB0, U'░'},
                          Case{0xB3, U'│'}, Case{0xC4, U'─'}, Case{0xC9, U'╔'}, Case{0xDB, U'█'},
                          Case{0xE1, U'ß'}, Case{0xE6, U'µ'}, Case{0xF9, U'∙'}, Case{0xFA, U'·'},
                          Case{0xFE, U'■'}, Case{0xFF, U'\u00A0'}}) {
        EXPECT_EQ(cp437::ToUnicode(c.byte), c.unicode) << int(c.byte);
        std::uint8_t back = 0;
        ASSERT_TRUE(cp437::FromUnicode(c.unicode, back)) << int(c.byte);
        EXPECT_EQ(back, c.byte);
    }
}

TEST(Cp437, ThePicturesOfTheControlBytesAreShownButNotTypedBack) {
    const char32_t pictures[] = {U' ', U'☺', U'☻', U'♥', U'♦', U'♣', U'♠', U'•', U'◘', U'○', U'◙',
                                 U'♂', U'♀', U'♪', U'♫', U'☼', U'►', U'◄', U'↕', U'‼', U'¶', U'§',
                                 U'▬', U'↨', U'↑', U'↓', U'→', U'←', U'∟', U'↔', U'▲', U'▼'};
    for (int b = 0; b < 32; ++b) EXPECT_EQ(cp437::ToUnicode(static_cast<std::uint8_t>(b)), pictures[b]) << b;
    EXPECT_EQ(cp437::ToUnicode(0x7F), U'⌂');
    std::uint8_t byte = 0;
    EXPECT_FALSE(cp437::FromUnicode(U'♥', byte));  // would be Ctrl-C
    EXPECT_FALSE(cp437::FromUnicode(U'⌂', byte));  // would be Delete
    EXPECT_TRUE(cp437::FromUnicode(3, byte));       // a control code typed is itself
    EXPECT_EQ(byte, 3);
    EXPECT_FALSE(cp437::FromUnicode(U'€', byte));
}

TEST(Cp437, EveryByteHasItsOwnGlyph) {
    std::set<char32_t> glyphs;
    for (int b = 1; b < 256; ++b) glyphs.insert(cp437::ToUnicode(static_cast<std::uint8_t>(b)));
    EXPECT_EQ(glyphs.size(), 255u);  // only byte 0 shares its blank with the space
    for (int b = 0x80; b < 256; ++b) {
        std::uint8_t back = 0;
        EXPECT_TRUE(cp437::FromUnicode(cp437::ToUnicode(static_cast<std::uint8_t>(b)), back));
        EXPECT_EQ(back, b);
    }
}

TEST(Cp437, Utf8) {
    std::string out = ">";
    cp437::AppendUtf8(out, std::string_view("A\xB3\x01\x82\0", 5));
    EXPECT_EQ(out, ">A\u2502\u263A\u00E9 ");
}

}  // namespace
