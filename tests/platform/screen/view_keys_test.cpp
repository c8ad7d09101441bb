#include "platform/screen/view_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One read from the terminal: a character, or a special key by its curses name.
struct Read {
    Read(char32_t c) : ch(c) {}
    Read(const char* n) : name(n) {}
    char32_t ch = 0;
    std::string_view name;
};

std::string Decode(std::vector<Read> reads) {
    view::KeyDecoder decoder;
    std::string out;
    for (const Read& r : reads) {
        if (r.name.empty())
            view::DecodeCharacter(decoder, r.ch, out);
        else
            view::DecodeNamedKey(decoder, r.name, out);
    }
    view::DecodeIdle(decoder, out);
    return out;
}

std::string Ext(int scan) { return std::string(1, '\0') + static_cast<char>(scan); }

struct Case {
    std::vector<Read> reads;
    std::string keys;
};

void Check(const std::vector<Case>& cases) {
    for (std::size_t i = 0; i < cases.size(); ++i) {
        std::string got = Decode(cases[i].reads);
        EXPECT_EQ(got, cases[i].keys) << "case " << i;
    }
}

TEST(KeyDecoding, Characters) {
    Check({
        {{'a'}, "a"},
        {{'Z'}, "Z"},
        {{13}, "\r"},
        {{10}, "\r"},  // Enter may come as line feed
        {{127}, "\b"},
        {{8}, "\b"},
        {{9}, "\t"},
        {{3}, "\x03"},  // Ctrl-C is a key, not a break
        {{1}, "\x01"},
        {{U'\0'}, Ext(3)},  // Ctrl-@, as the PC gives it
        {{U'é'}, "\x82"},
        {{U'│'}, "\xB3"},
        {{U'♥'}, ""},  // the picture of byte 3 is not Ctrl-C
        {{U'€'}, ""},
    });
}

TEST(KeyDecoding, KeysCursesRecognised) {
    Check({
        {{"KEY_F(1)"}, Ext(59)},
        {{"KEY_F(10)"}, Ext(68)},
        {{"KEY_F(11)"}, Ext(133)},
        {{"KEY_F(12)"}, Ext(134)},
        {{"KEY_F(13)"}, Ext(84)},   // Shift-F1
        {{"KEY_F(34)"}, Ext(103)},  // Ctrl-F10
        {{"KEY_F(49)"}, Ext(104)},  // Alt-F1
        {{"KEY_F(37)"}, ""},        // Ctrl-Shift-F1: no PC code
        {{"KEY_HOME"}, Ext(71)},
        {{"KEY_UP"}, Ext(72)},
        {{"KEY_PPAGE"}, Ext(73)},
        {{"KEY_LEFT"}, Ext(75)},
        {{"KEY_RIGHT"}, Ext(77)},
        {{"KEY_END"}, Ext(79)},
        {{"KEY_DOWN"}, Ext(80)},
        {{"KEY_NPAGE"}, Ext(81)},
        {{"KEY_IC"}, Ext(82)},
        {{"KEY_DC"}, Ext(83)},
        {{"KEY_SLEFT"}, Ext(75)},
        {{"kUP5"}, Ext(141)},  // Ctrl-Up
        {{"kLFT3"}, Ext(155)},  // Alt-Left
        {{"kUP7"}, ""},
        {{"KEY_ENTER"}, "\r"},
        {{"KEY_BACKSPACE"}, "\b"},
        {{"KEY_BTAB"}, Ext(15)},
        {{"KEY_MOUSE"}, ""},
    });
}

TEST(KeyDecoding, EscapeAndAlt) {
    Check({
        {{27}, "\x1B"},
        {{27, 27}, "\x1B\x1B"},
        {{27, 'x'}, Ext(45)},
        {{27, 'Q'}, Ext(16)},
        {{27, '1'}, Ext(120)},
        {{27, '='}, Ext(131)},
        {{27, ','}, ""},  // an Alt key without a PC code
        {{27, 13}, "\x1B\r"},
        {{27, "KEY_F(1)"}, "\x1B" + Ext(59)},
        {{27, 27, 'a'}, "\x1B" + Ext(30)},
    });
}

TEST(KeyDecoding, SequencesCursesDidNotKnow) {
    Check({
        {{27, 'O', 'P'}, Ext(59)},
        {{27, 'O', 'S'}, Ext(62)},
        {{27, '[', '1', '1', '~'}, Ext(59)},
        {{27, '[', '2', '1', '~'}, Ext(68)},
        {{27, '[', '2', '4', '~'}, Ext(134)},
        {{27, '[', '[', 'A'}, Ext(59)},  // the Linux console
        {{27, '[', '[', 'E'}, Ext(63)},
        {{27, '[', 'A'}, Ext(72)},
        {{27, 'O', 'D'}, Ext(75)},
        {{27, '[', '1', ';', '5', 'A'}, Ext(141)},
        {{27, '[', '1', ';', '2', 'P'}, Ext(84)},
        {{27, '[', '2', '4', ';', '3', '~'}, Ext(140)},
        {{27, '[', '1', '~'}, Ext(71)},
        {{27, '[', '4', '~'}, Ext(79)},
        {{27, '[', '3', '~'}, Ext(83)},
        {{27, '[', '6', ';', '5', '~'}, Ext(118)},
        {{27, '[', 'Z'}, Ext(15)},
        {{27, 'O', 'M'}, "\r"},
        {{27, 'O', 'q'}, "1"},
        // Not keys: swallowed whole.
        {{27, '[', '?', '1', ';', '2', 'c'}, ""},
        {{27, '[', '9', '9', '~'}, ""},
        {{27, '[', '1', ';', '8', 'A'}, ""},
        {{27, '[', '1', '2', '3', '4', '5', '6', '7', '8', '9', '0', '1', '2', '3', '4', '5', '6', '~'}, ""},
        // Broken off: what follows is a key of its own.
        {{27, '[', '1', 13}, "\r"},
        {{27, '[', 27, 'x'}, Ext(45)},
        {{27, '[', '1'}, ""},
        {{27, '[', '1', "KEY_UP"}, Ext(72)},
    });
}

TEST(KeyDecoding, ASequenceSplitAcrossReadsIsDroppedNotTyped) {
    view::KeyDecoder decoder;
    std::string out;
    view::DecodeCharacter(decoder, 27, out);
    view::DecodeCharacter(decoder, '[', out);
    view::DecodeIdle(decoder, out);
    view::DecodeCharacter(decoder, 'A', out);  // a new read: the letter A
    EXPECT_EQ(out, "A");
}

}  // namespace
