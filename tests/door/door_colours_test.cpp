#include "door/door_colours.h"

#include "door/door_output.h"
#include "support/door_test_bed.h"

namespace {

class DoorColours : public DoorTestBed {
protected:
    void SetUp() override {
        DoorTestBed::SetUp();
        RemoteCaller();
    }
};

TEST_F(DoorColours, ForegroundTransitionsSendTheFewestResets) {
    const struct {
        std::uint8_t fromFg, fromBg, to;
        const char* sent;
    } cases[] = {
        {7, 0, 14, "\x1b[1;33m"},
        {14, 0, 3, "\x1b[0;36m"},
        {14, 1, 3, "\x1b[0;36;44m"},
        {14, 0, 30, "\x1b[5;33m"},
        {30, 0, 14, "\x1b[0;1;33m"},
        {30, 2, 14, "\x1b[0;1;33;42m"},
        {3, 0, 19, "\x1b[5;36m"},
        {19, 0, 27, "\x1b[1;36m"},
        {19, 4, 9, "\x1b[0;1;34;41m"},
        {2, 0, 28, "\x1b[1;5;31m"},
        {12, 3, 7, "\x1b[0;37;46m"},  // 7 on a background other than 0 is no plain reset
        {12, 0, 7, "\x1b[0m"},
        {28, 0, 7, "\x1b[0m"},
    };
    for (const auto& c : cases) {
        DoorState.CurFg = c.fromFg;
        DoorState.CurBg = c.fromBg;
        DoorSetForeground(c.to);
        EXPECT_EQ(Sent(), c.sent) << int(c.fromFg) << "/" << int(c.fromBg) << " to " << int(c.to);
        EXPECT_EQ(DoorState.CurFg, c.to);
    }
}

TEST_F(DoorColours, UnchangedOrOutOfRangeColoursSendNothing) {
    DoorSetForeground(14);
    Sent();
    DoorSetForeground(14);
    DoorSetForeground(32);
    DoorSetBackground(8);
    DoorSetColour(40, 1);
    DoorSetColour(3, 9);
    DoorSetColour(14, 0);
    EXPECT_EQ(Sent(), "");
    EXPECT_EQ(DoorState.CurFg, 14);
    EXPECT_EQ(DoorState.CurBg, 0);
}

TEST_F(DoorColours, BackgroundAndBothColours) {
    DoorSetBackground(1);
    EXPECT_EQ(Sent(), "\x1b[44m");
    DoorSetBackground(0);  // light grey on black again: a plain reset
    EXPECT_EQ(Sent(), "\x1b[0m");

    DoorState.CurFg = 7;
    DoorState.CurBg = 1;
    DoorSetColour(15, 0);
    EXPECT_EQ(Sent(), "\x1b[1;37;40m");  // no reset, so the background is named
    DoorSetColour(0, 6);
    EXPECT_EQ(Sent(), "\x1b[0;30;43m");
    DoorSetColour(7, 0);
    EXPECT_EQ(Sent(), "\x1b[0m");
    DoorState.CurFg = 14;
    DoorState.CurBg = 1;
    DoorSetColour(2, 0);  // a reset already clears the background
    EXPECT_EQ(Sent(), "\x1b[0;32m");
    DoorSetColour(2, 5);  // only the background differs
    EXPECT_EQ(Sent(), "\x1b[45m");
}

TEST_F(DoorColours, LocalScreenTakesTheColourUnlessMonochrome) {
    DoorSetColour(30, 1);
    EXPECT_EQ(crt::TextAttr(), 0x80 | 0x10 | 0x0E);
    EXPECT_EQ(DoorState.LocalFg, 30);
    CallerInfo.LocalColor = false;
    DoorSetForeground(2);
    EXPECT_EQ(crt::TextAttr(), 0x80 | 0x10 | 0x0E);
    EXPECT_EQ(DoorState.LocalFg, 2);  // recorded all the same
}

TEST_F(DoorColours, LocalModeSendsNoByteFromAnyOperation) {
    CallerInfo.LocalMode = true;
    DoorSetForeground(14);
    DoorSetBackground(1);
    DoorSetColour(3, 2);
    DoorWrite("abc");
    DoorWriteLine("x");
    DoorWriteAt(5, 5, "y");
    DoorClearScreen();
    DoorClearToEol();
    DoorClearLines(1, 2, 3);
    EXPECT_EQ(Sent(), "");
    EXPECT_EQ(DoorState.CurFg, 3);
    EXPECT_EQ(DoorState.CurBg, 2);
}

}  // namespace
