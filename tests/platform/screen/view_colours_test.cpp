#include "platform/screen/view_colours.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace {

using view::Palette;

// Terminal colour numbers (curses and ANSI order).
constexpr short Black = 0, Red = 1, Green = 2, Yellow = 3, Blue = 4, Magenta = 5, Cyan = 6, White = 7;
constexpr short Bright = 8;

TEST(ViewColours, ThePaletteFollowsWhatTheTerminalHas) {
    EXPECT_EQ(view::PaletteFor(256, 65536), Palette::Sixteen);
    EXPECT_EQ(view::PaletteFor(16, 128), Palette::Sixteen);
    EXPECT_EQ(view::PaletteFor(16, 64), Palette::Eight);  // not enough pairs for 16 foregrounds
    EXPECT_EQ(view::PaletteFor(8, 64), Palette::Eight);   // the Linux console, screen
    EXPECT_EQ(view::PaletteFor(8, 63), Palette::Mono);
    EXPECT_EQ(view::PaletteFor(0, 0), Palette::Mono);
}

TEST(ViewColours, PcColoursInTerminalColours) {
    struct Case {
        std::uint8_t attr;
        short fg16, fg8, bg;
        bool bold8;
    };
    for (const Case& c : {
             Case{0x07, White, White, Black, false},
             Case{0x01, Blue, Blue, Black, false},
             Case{0x02, Green, Green, Black, false},
             Case{0x03, Cyan, Cyan, Black, false},
             Case{0x04, Red, Red, Black, false},
             Case{0x05, Magenta, Magenta, Black, false},
             Case{0x06, Yellow, Yellow, Black, false},  // brown
             Case{0x08, Black + Bright, Black, Black, true},
             Case{0x1E, Yellow + Bright, Yellow, Blue, true},
             Case{0x4F, White + Bright, White, Red, true},
             Case{0x70, Black, Black, White, false},
             Case{0x60, Black, Black, Yellow, false},
             Case{0x9C, Red + Bright, Red, Blue, true},  // blinking
         }) {
        view::CellLook l16 = view::LookOf(c.attr, Palette::Sixteen);
        view::PairColours p16 = view::ColoursOfPair(l16.pair, Palette::Sixteen);
        EXPECT_EQ(p16.fg, c.fg16) << std::hex << int(c.attr);
        EXPECT_EQ(p16.bg, c.bg) << std::hex << int(c.attr);
        EXPECT_FALSE(l16.bold) << std::hex << int(c.attr);
        view::CellLook l8 = view::LookOf(c.attr, Palette::Eight);
        view::PairColours p8 = view::ColoursOfPair(l8.pair, Palette::Eight);
        EXPECT_EQ(p8.fg, c.fg8) << std::hex << int(c.attr);
        EXPECT_EQ(p8.bg, c.bg) << std::hex << int(c.attr);
        EXPECT_EQ(l8.bold, c.bold8) << std::hex << int(c.attr);
        EXPECT_EQ(l16.blink, (c.attr & 0x80) != 0);
        EXPECT_EQ(l8.blink, (c.attr & 0x80) != 0);
    }
}

TEST(ViewColours, LightGreyOnBlackIsPairZeroAndEveryPairIsOneCombination) {
    for (Palette p : {Palette::Sixteen, Palette::Eight}) {
        EXPECT_EQ(view::LookOf(0x07, p).pair, 0);
        EXPECT_EQ(view::LookOf(0x87, p).pair, 0);  // blinking changes no colour
        std::set<int> pairs;
        std::set<std::pair<short, short>> colours;
        for (int attr = 0; attr < 0x80; ++attr) {
            int pair = view::LookOf(static_cast<std::uint8_t>(attr), p).pair;
            ASSERT_GE(pair, 0);
            ASSERT_LT(pair, view::PairCount(p));
            pairs.insert(pair);
            view::PairColours c = view::ColoursOfPair(pair, p);
            colours.insert({c.fg, c.bg});
        }
        EXPECT_EQ(static_cast<int>(pairs.size()), view::PairCount(p));
        EXPECT_EQ(colours.size(), pairs.size());
    }
}

TEST(ViewColours, WithoutColoursBrightIsBoldAndABackgroundIsReverse) {
    view::CellLook plain = view::LookOf(0x07, Palette::Mono);
    EXPECT_FALSE(plain.bold || plain.reverse || plain.blink);
    view::CellLook status = view::LookOf(0x1F, Palette::Mono);
    EXPECT_TRUE(status.bold);
    EXPECT_TRUE(status.reverse);
    EXPECT_TRUE(view::LookOf(0x8E, Palette::Mono).blink);
}

}  // namespace
