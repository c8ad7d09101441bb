#include "platform/screen/crt.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class Crt : public ::testing::Test {
protected:
    void SetUp() override { crt::Reset(); }
    void TearDown() override { crt::Reset(); }

    static std::string Cells(int col, int row, int count) { return crt::RowText(row).substr(col - 1, count); }
};

std::string captured;
void Capture(std::string_view bytes) { captured += bytes; }

TEST_F(Crt, CursorPositionsAreRelativeToTheWindow) {
    crt::Window(10, 5, 30, 10);
    EXPECT_EQ(crt::AbsoluteCursorX(), 10);  // a new window homes the cursor
    EXPECT_EQ(crt::AbsoluteCursorY(), 5);
    crt::GotoXY(3, 2);
    EXPECT_EQ(crt::WhereX(), 3);
    EXPECT_EQ(crt::WhereY(), 2);
    EXPECT_EQ(crt::AbsoluteCursorX(), 12);
    EXPECT_EQ(crt::AbsoluteCursorY(), 6);
    crt::Write("ab");
    EXPECT_EQ(Cells(12, 6, 2), "ab");
    // Outside the window (21 columns, 6 rows): ignored.
    for (auto [x, y] : {std::pair{22, 1}, {1, 7}, {0, 1}, {1, 0}}) {
        crt::GotoXY(x, y);
        EXPECT_EQ(crt::WhereX(), 5) << x << "," << y;
        EXPECT_EQ(crt::WhereY(), 2) << x << "," << y;
    }
    crt::GotoXY(21, 6);
    EXPECT_EQ(crt::AbsoluteCursorX(), 30);
    EXPECT_EQ(crt::AbsoluteCursorY(), 10);
}

TEST_F(Crt, ALineEndOnTheLastWindowRowScrollsTheWindowOnly) {
    crt::GotoXY(1, 25);
    crt::Write("status");
    crt::Window(1, 1, 80, 24);
    crt::Write("first");
    crt::GotoXY(1, 2);
    crt::Write("second");
    crt::GotoXY(1, 24);
    crt::Write("last");
    crt::WriteLn();
    EXPECT_EQ(Cells(1, 1, 6), "second");
    EXPECT_EQ(Cells(1, 23, 4), "last");
    EXPECT_EQ(crt::RowText(24), std::string(80, ' '));
    EXPECT_EQ(Cells(1, 25, 6), "status");
    EXPECT_EQ(crt::WhereX(), 1);
    EXPECT_EQ(crt::WhereY(), 24);
}

TEST_F(Crt, ScrollingKeepsWhatIsBesideANarrowWindow) {
    for (int row = 1; row <= 4; ++row) {
        crt::GotoXY(1, row);
        crt::Write(std::string(20, '.'));
    }
    crt::Window(5, 1, 7, 3);
    crt::Write("abcdefghijklm");  // 3 columns by 3 rows: wraps, and scrolls twice
    EXPECT_EQ(Cells(1, 1, 10), "....ghi...");
    EXPECT_EQ(Cells(1, 2, 10), "....jkl...");
    EXPECT_EQ(Cells(1, 3, 10), "....m  ...");
    EXPECT_EQ(Cells(1, 4, 10), "..........");
}

TEST_F(Crt, WritingPastTheRightEdgeWraps) {
    crt::Window(1, 1, 80, 24);
    crt::GotoXY(79, 1);
    crt::Write("abc");
    EXPECT_EQ(Cells(79, 1, 2), "ab");
    EXPECT_EQ(Cells(1, 2, 1), "c");
    EXPECT_EQ(crt::WhereX(), 2);
    EXPECT_EQ(crt::WhereY(), 2);
    crt::GotoXY(80, 24);  // the window's last cell: the wrap scrolls
    crt::Write("x");
    EXPECT_EQ(Cells(80, 23, 1), "x");
    EXPECT_EQ(crt::WhereX(), 1);
    EXPECT_EQ(crt::WhereY(), 24);
    EXPECT_EQ(crt::RowText(25), std::string(80, ' '));
}

TEST_F(Crt, ControlBytes) {
    crt::Window(10, 2, 40, 5);
    crt::Write("abc\b\bX");
    EXPECT_EQ(Cells(10, 2, 3), "aXc");  // backspace moves, it does not erase
    EXPECT_EQ(crt::WhereX(), 3);
    crt::Write("\b\b\b\b");  // stops at the window's left edge
    EXPECT_EQ(crt::WhereX(), 1);
    crt::GotoXY(5, 1);
    crt::Write("\n");  // line feed: down, same column
    EXPECT_EQ(crt::WhereX(), 5);
    EXPECT_EQ(crt::WhereY(), 2);
    crt::Write("\r");  // carriage return: the window's left edge
    EXPECT_EQ(crt::AbsoluteCursorX(), 10);
    unsigned bells = crt::BellCount();
    crt::Write("\a");
    EXPECT_EQ(crt::BellCount(), bells + 1);
    EXPECT_EQ(crt::AbsoluteCursorX(), 10);
    EXPECT_EQ(Cells(10, 3, 1), " ");
    crt::Write("\x01\x1B\t");  // every other control byte is a glyph
    EXPECT_EQ(Cells(10, 3, 3), "\x01\x1B\t");
}

TEST_F(Crt, ClrEolStopsAtTheWindowsRightEdge) {
    crt::GotoXY(1, 2);
    crt::Write(std::string(30, 'x'));
    crt::Window(10, 2, 20, 4);
    crt::GotoXY(3, 1);
    crt::TextBackground(1);
    crt::ClrEol();
    EXPECT_EQ(Cells(1, 2, 30), std::string(11, 'x') + std::string(9, ' ') + std::string(10, 'x'));
    EXPECT_EQ(crt::CellAt(12, 2).attr, 0x17);
    EXPECT_EQ(crt::CellAt(11, 2).attr, 0x07);
    EXPECT_EQ(crt::WhereX(), 3);  // the cursor stays
}

TEST_F(Crt, ClrScrClearsTheWindowInTheCurrentColoursAndHomes) {
    crt::Write(std::string(80 * 3, 'x'));
    crt::Window(5, 2, 10, 3);
    crt::GotoXY(3, 2);
    crt::TextColor(14);
    crt::TextBackground(4);
    crt::ClrScr();
    EXPECT_EQ(Cells(1, 2, 12), "xxxx      xx");
    EXPECT_EQ(Cells(1, 3, 12), "xxxx      xx");
    EXPECT_EQ(Cells(1, 1, 12), "xxxxxxxxxxxx");
    EXPECT_EQ(crt::CellAt(5, 2).attr, 0x4E);
    EXPECT_EQ(crt::AbsoluteCursorX(), 5);
    EXPECT_EQ(crt::AbsoluteCursorY(), 2);
}

TEST_F(Crt, TextColourAndBackground) {
    struct Case {
        int colour, background;
        std::uint8_t attr;
    };
    for (const Case& c : {Case{14, 0, 0x0E}, Case{7, 1, 0x17}, Case{16, 0, 0x80}, Case{30, 2, 0xAE},
                          Case{31, 7, 0xFF}, Case{3, 7, 0x73}}) {
        crt::SetTextAttr(0x07);
        crt::TextColor(static_cast<std::uint8_t>(c.colour));
        crt::TextBackground(static_cast<std::uint8_t>(c.background));
        EXPECT_EQ(crt::TextAttr(), c.attr) << c.colour << " on " << c.background;
    }
    crt::TextColor(30);  // blink on
    crt::TextColor(14);  // and off again
    EXPECT_EQ(crt::TextAttr() & 0x80, 0);
    crt::TextColor(20);
    crt::TextBackground(3);  // keeps the blink
    EXPECT_EQ(crt::TextAttr(), 0xB4);
    crt::Write("z");
    EXPECT_EQ(crt::CellAt(1, 1).attr, 0xB4);
}

TEST_F(Crt, AnInvalidWindowIsIgnored) {
    crt::Window(5, 5, 20, 10);
    crt::GotoXY(2, 3);
    for (auto [l, t, r, b] : {std::tuple{0, 1, 80, 24}, {1, 0, 80, 24}, {1, 1, 81, 24}, {1, 1, 80, 26},
                              {10, 1, 9, 24}, {1, 10, 80, 9}}) {
        crt::Window(l, t, r, b);
        EXPECT_EQ(crt::WindowLeft(), 5);
        EXPECT_EQ(crt::WindowTop(), 5);
        EXPECT_EQ(crt::WindowRight(), 20);
        EXPECT_EQ(crt::WindowBottom(), 10);
        EXPECT_EQ(crt::WhereX(), 2);
        EXPECT_EQ(crt::WhereY(), 3);
    }
    crt::Window(7, 7, 7, 7);  // one cell is a window
    EXPECT_EQ(crt::WindowLeft(), 7);
}

TEST_F(Crt, TextModeStartsAFreshScreenButKeepsTheBellCount) {
    crt::Window(1, 1, 80, 24);
    crt::TextColor(14);
    crt::Write("abc\a");
    crt::SetCursorShape(0x20, 0);
    crt::TextMode(crt::ColourText80);
    EXPECT_EQ(crt::RowText(1), std::string(80, ' '));
    EXPECT_EQ(crt::WindowBottom(), 25);
    EXPECT_EQ(crt::TextAttr(), 0x07);
    EXPECT_TRUE(crt::CursorVisible());
    EXPECT_EQ(crt::BellCount(), 1u);
}

TEST_F(Crt, CursorShapeAndVisibility) {
    EXPECT_TRUE(crt::CursorVisible());
    crt::SetCursorShape(0x20, 0x00);
    EXPECT_FALSE(crt::CursorVisible());
    crt::SetCursorShape(6, 7);
    EXPECT_TRUE(crt::CursorVisible());
    EXPECT_EQ(crt::CursorStartLine(), 6);
    EXPECT_EQ(crt::CursorEndLine(), 7);
}

TEST_F(Crt, DirtyAfterVisibleChangesOnly) {
    crt::ClearDirty();
    crt::TextColor(3);
    EXPECT_FALSE(crt::Dirty());
    crt::Write("a");
    EXPECT_TRUE(crt::Dirty());
    crt::ClearDirty();
    crt::GotoXY(5, 5);
    EXPECT_TRUE(crt::Dirty());  // the cursor moved
    crt::ClearDirty();
    crt::SetCursorShape(0x20, 0);
    EXPECT_TRUE(crt::Dirty());
}

TEST_F(Crt, ThePlainSinkGetsEveryWrite) {
    captured.clear();
    crt::SetPlainSink(Capture);
    crt::Write("Normal");
    crt::WriteLn(" Termination");
    EXPECT_EQ(captured, "Normal Termination\r\n");
    EXPECT_EQ(Cells(1, 1, 18), "Normal Termination");  // the model goes on as well
    crt::SetPlainSink(nullptr);
    crt::Write("x");
    EXPECT_EQ(captured, "Normal Termination\r\n");
}

}  // namespace
