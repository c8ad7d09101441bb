#include "door/door_output.h"

#include "door/door_state.h"
#include "support/door_test_bed.h"

namespace {

class DoorOutput : public DoorTestBed {
protected:
    void SetUp() override {
        DoorTestBed::SetUp();
        RemoteCaller();
    }
};

TEST_F(DoorOutput, CursorClearAndLineSequences) {
    DoorGotoXY(5, 12);
    EXPECT_EQ(Sent(), "\x1b[12;5f");
    EXPECT_EQ(crt::WhereX(), 5);
    EXPECT_EQ(crt::WhereY(), 12);
    DoorWriteLine();
    EXPECT_EQ(Sent(), "\r\n");
    DoorWriteAt(3, 22, "Hi");
    EXPECT_EQ(Sent(), "\x1b[22;3fHi");
    EXPECT_EQ(RowFrom(22, 3), "Hi");
    DoorClearScreen();
    EXPECT_EQ(Sent(), "\x1b[2J\x1b[H");  // homed: xterm-style terminals do not home on a clear
    DoorClearToEol();
    EXPECT_EQ(Sent(), "\x1b[K");
    DoorClearLines(1, 20, 21);
    EXPECT_EQ(Sent(), "\x1b[20;1f\x1b[K\x1b[21;1f\x1b[K");
    DoorClearLines(1, 20, 19);
    EXPECT_EQ(Sent(), "");
}

TEST_F(DoorOutput, LineEndOnRow24ScrollsTheWorkingWindowOnly) {
    crt::Window(1, 1, 80, 25);
    crt::GotoXY(1, 25);
    crt::Write("status");
    crt::Window(1, 1, 80, 24);
    DoorWriteAt(1, 1, "top");
    DoorWriteAt(1, 24, "bottom");
    DoorWriteLine();
    EXPECT_EQ(RowFrom(23, 1), "bottom");
    EXPECT_EQ(RowFrom(25, 1), "status");
}

TEST_F(DoorOutput, WithTheLocalScreenOffOnlyTheCursorIsTracked) {
    CallerInfo.LocalScreenOff = true;
    DoorState.ProgramName = "Vexal v1.1";
    DoorClearScreen();
    EXPECT_EQ(RowFrom(10, 35), "Vexal v1.1");
    EXPECT_EQ(RowFrom(12, 26), "Local screen mode turned off.");
    EXPECT_EQ(crt::CellAt(1, 1).attr, 0x17);  // painted in the status colours
    Sent();
    DoorGotoXY(10, 5);
    DoorWrite("a\bc");
    EXPECT_EQ(crt::WhereX(), 13);  // moved right by the length, backspace included
    EXPECT_EQ(RowFrom(5, 10), "");
    EXPECT_EQ(Sent(), "\x1b[5;10fa\bc");
    DoorWrite("\n");
    EXPECT_EQ(crt::WhereY(), 5);  // a line feed does not move the tracked cursor down
}

TEST_F(DoorOutput, NoCarrierEndsTheRunWithoutSending) {
    HangUp();
    int status = EndStatus([] { DoorWrite("lost"); });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(Sent(), "");
    EXPECT_TRUE(ScreenShows("Carrier Dropped, returning to BBS."));
}

}  // namespace
