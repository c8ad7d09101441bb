#include "platform/screen/view_text.h"

#include <gtest/gtest.h>

#include "platform/screen/crt.h"

namespace {

class ViewText : public ::testing::Test {
protected:
    void SetUp() override { crt::Reset(); }
    void TearDown() override { crt::Reset(); }
};

TEST_F(ViewText, TheTranscriptEndsAtTheLastRowThatIsNotBlank) {
    crt::GotoXY(1, 25);
    crt::Write("status line");
    crt::Window(1, 1, 80, 24);
    crt::Write("Hello  ");
    crt::GotoXY(3, 3);
    crt::Write("\xB3x   ");
    crt::GotoXY(1, 4);
    crt::Write(std::string_view("\0\0", 2));  // byte 0 shows blank as well
    EXPECT_EQ(view::ScreenTranscript(1, 24), "Hello\n\n  \u2502x\n");
}

TEST_F(ViewText, ABlankScreenGivesNoTranscript) { EXPECT_EQ(view::ScreenTranscript(1, 24), ""); }

TEST_F(ViewText, AFullRowIsKept) {
    crt::Window(1, 1, 80, 24);
    crt::GotoXY(1, 24);
    std::string row(79, '-');
    crt::Write(row + "|");  // the wrap scrolls: the row moves up to 23
    EXPECT_EQ(view::ScreenTranscript(1, 24), std::string(22, '\n') + row + "|\n");
}

TEST(PlainText, WritesBecomeLines) {
    struct Case {
        std::string_view writes;
        std::string printed;
    };
    for (const Case& c : {
             Case{"Normal Termination\r\n", "Normal Termination\n"},
             Case{"Date : 12/21/1996\n", "Date : 12/21/1996\n"},
             Case{"\r\n", "\n"},
             Case{"abc\rX\r\n", "Xbc\n"},  // a carriage return alone overwrites from the start
             Case{"abc\b\bX\r\n", "aXc\n"},
             Case{"\b\bab\n", "ab\n"},
             Case{"ab   \r\n", "ab\n"},
             Case{"\a\aERROR: x\a\r\n", "\a\a\aERROR: x\n"},
             Case{"\x01\xB3\x1B[0m\n", "\u263A\u2502\u2190[0m\n"},  // never an escape sequence
             Case{"unfinished", ""},
         }) {
        view::PlainLine line;
        EXPECT_EQ(view::PlainFeed(line, c.writes), c.printed) << c.writes;
    }
}

TEST(PlainText, ALineWrapsAtTheScreensWidth) {
    view::PlainLine line;
    std::string text(85, 'x');
    EXPECT_EQ(view::PlainFeed(line, text), std::string(80, 'x') + "\n");
    EXPECT_EQ(view::PlainFeed(line, "\r\n"), "xxxxx\n");
}

TEST(PlainText, TheUnfinishedLineIsPrintedAtTheEnd) {
    view::PlainLine line;
    EXPECT_EQ(view::PlainFeed(line, "first\r\nThe SYSOP has"), "first\n");
    EXPECT_EQ(view::PlainFeed(line, " terminated"), "");
    EXPECT_EQ(view::PlainFlush(line), "The SYSOP has terminated\n");
    EXPECT_EQ(view::PlainFlush(line), "");
}

}  // namespace
