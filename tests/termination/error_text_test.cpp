#include "termination/error_text.h"

#include <gtest/gtest.h>

TEST(ErrorText, ClassTextIsFollowedDirectlyByTheMessageOrTheNumber) {
    const struct {
        int status;
        const char* text;
    } cases[] = {
        {2, "DOS ERROR      :File not found"},
        {5, "DOS ERROR      :File access denied"},
        {33, "DOS ERROR      :33"},
        {100, "I/O ERROR      :Disk read error, read past eof on Typed File"},
        {103, "I/O ERROR      :File not open"},
        {149, "I/O ERROR      :149"},
        {152, "CRITICAL ERROR :Drive not ready"},
        {203, "FATAL ERROR    :Heap overflow (Not enough memory to run)"},
        {249, "FATAL ERROR    :249"},
        {0, "UNKNOWN ERROR  :0"},
        {-1, "UNKNOWN ERROR  :-1"},
        {300, "UNKNOWN ERROR  :300"},
    };
    for (const auto& c : cases) EXPECT_EQ(ErrorText(c.status).view(), c.text) << c.status;
}

TEST(ErrorText, HexWordHasFourUpperCaseDigits) {
    EXPECT_EQ(HexWord(0).view(), "0000");
    EXPECT_EQ(HexWord(0x0123).view(), "0123");
    EXPECT_EQ(HexWord(0xBEEF).view(), "BEEF");
}
