// The byte layouts of the puzzle files: the checked-in fixtures are compared byte for byte with
// layouts written out here by hand, field by field, and the clue codec is held to the same bytes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "game/puzzle_records.h"

namespace {

std::string Fixture(const std::string& name) {
    std::ifstream in(std::filesystem::path(VEXAL_FIXTURES) / "puzzles" / name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Nine rows of nine: '*' a block (byte 1), anything else an open cell (byte 0 from the compiler).
std::string GridBytes(const char* const rows[9]) {
    std::string g;
    for (int r = 0; r < 9; ++r)
        for (int c = 0; c < 9; ++c) g += rows[r][c] == '*' ? '\x01' : '\0';
    return g;
}

std::string Counted(std::string_view text, std::size_t size) {
    std::string s(1, static_cast<char>(text.size()));
    s += text;
    s.resize(1 + size, '\0');
    return s;
}

// Offsets 0 direction, 1 row, 3 column (16-bit little-endian), 5 label [1], 7 clue text [45],
// 53 answer [9], 63 solved.
std::string ClueLayout(char direction, int row, int column, std::string_view label, std::string_view text,
                       std::string_view answer) {
    std::string r;
    r += direction;
    r += static_cast<char>(row);
    r += '\0';
    r += static_cast<char>(column);
    r += '\0';
    r += Counted(label, 1);
    r += Counted(text, 45);
    r += Counted(answer, 9);
    r += '\0';
    EXPECT_EQ(r.size(), 64u);
    return r;
}

TEST(PuzzleLayout, Puzzle7FilesHoldTheirBytesExactly) {
    const char* const rows[9] = {"CROSSWORD", "H*******O", "O*******T", "C********", "OAK******",
                                 "L********", "A********", "T********", "E********"};
    EXPECT_EQ(Fixture("vexal7.ix"), GridBytes(rows));
    EXPECT_EQ(Fixture("vexal7.dat"), ClueLayout(1, 1, 1, "a", "Puzzle of words in a grid", "CROSSWORD") +
                                         ClueLayout(0, 1, 1, "a", "Sweet made from cocoa", "CHOCOLATE") +
                                         ClueLayout(0, 1, 9, "3", "Small round mark", "DOT") +
                                         ClueLayout(1, 5, 1, "b", "Tree that grows from an acorn", "OAK"));
}

TEST(PuzzleLayout, Puzzle10FilesHoldTheirBytesExactly) {
    const char* const rows[9] = {"********P", "********I", "********N", "********E", "********A",
                                 "********P", "********P", "********L", "TELEPHONE"};
    EXPECT_EQ(Fixture("vexal10.ix"), GridBytes(rows));
    EXPECT_EQ(Fixture("vexal10.dat"), ClueLayout(0, 1, 9, "4", "Tropical fruit with a spiky crown", "PINEAPPLE") +
                                          ClueLayout(1, 9, 1, "t", "It rings", "TELEPHONE"));
}

ClueBytes ToBytes(const std::string& s) {
    ClueBytes b{};
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(s[i]);
    return b;
}

TEST(PuzzleLayout, ClueCodecReadsAndWritesTheSameBytes) {
    const std::string dat = Fixture("vexal10.dat");
    const ClueBytes first = ToBytes(dat.substr(0, 64));
    const ClueRecord c = DecodeClue(first);
    EXPECT_EQ(c.Direction, 0);
    EXPECT_EQ(c.Row, 1);
    EXPECT_EQ(c.Column, 9);
    EXPECT_EQ(c.Label.view(), "4");
    EXPECT_EQ(c.ClueText.view(), "Tropical fruit with a spiky crown");
    EXPECT_EQ(c.Answer.view(), "PINEAPPLE");
    EXPECT_EQ(c.Solved, 0);
    EXPECT_EQ(EncodeClue(c), first);

    // Row and column are signed 16-bit little-endian.
    std::string wide = ClueLayout(1, 0, 0, "x", "t", "A");
    wide[1] = '\x34', wide[2] = '\x12', wide[3] = '\xFF', wide[4] = '\xFF';
    const ClueRecord w = DecodeClue(ToBytes(wide));
    EXPECT_EQ(w.Row, 0x1234);
    EXPECT_EQ(w.Column, -1);
    EXPECT_EQ(EncodeClue(w), ToBytes(wide));
}

TEST(PuzzleLayout, LengthBytesBeyondTheirFieldsAreCutToTheField) {
    std::string bad = ClueLayout(1, 1, 1, "x", std::string(45, 'T'), "ABCDEFGHI");
    bad[5] = '\x05';    // label: 1 byte of text
    bad[7] = '\xC8';    // clue text: 45
    bad[53] = '\xFF';   // answer: 9
    bad[63] = '\x07';   // a solved byte is taken as it is
    const ClueRecord c = DecodeClue(ToBytes(bad));
    EXPECT_EQ(c.Label.view(), "x");
    EXPECT_EQ(c.ClueText.view(), std::string(45, 'T'));
    EXPECT_EQ(c.Answer.view(), "ABCDEFGHI");
    EXPECT_EQ(c.Solved, 7);
}

}  // namespace
