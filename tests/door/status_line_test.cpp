#include "door/status_line.h"

#include "door/door_output.h"
#include "door/door_time.h"
#include "door/sysop_keys.h"
#include "platform/pc/interrupts.h"
#include "support/door_test_bed.h"

namespace {

constexpr std::uint8_t ScanF1 = 59;
constexpr std::uint8_t ScanF7 = 65;
constexpr std::uint8_t ScanF8 = 66;

const std::string HelpLine = " F1=Help Toggle \xB3 F2=Chat \xB3 F7=+5Min \xB3 F8=-5Min \xB3 F10=Eject \xB3";

class StatusLine : public DoorTestBed {
protected:
    void SetUp() override {
        DoorTestBed::SetUp();
        CallerInfo.FirstName = "BRUNO";
        CallerInfo.LastName = "VANDYKE";
        CallerInfo.Node = 7;
        DoorState.ProgramName = "Vexal v1.1";
        StartDoorClock();
    }

    static std::string Countdown() { return RowFrom(25, 74); }
    static void Seconds(std::uint32_t s) { systime::AdvanceFake(s * 1000); }
    static void PressF(std::uint8_t scan) { HandleSysopKey(scan); }
};

TEST_F(StatusLine, ShowsNameProgramAndNodeAndCountdownInTheStatusColours) {
    UpdateStatusLine();
    EXPECT_EQ(RowFrom(25, 1, 13), "BRUNO VANDYKE");
    const std::string centred = "Vexal v1.1 - Node 7";  // 19 characters: from column 40 - 9
    EXPECT_EQ(RowFrom(25, 31, centred.size()), centred);
    EXPECT_EQ(RowFrom(25, 14, 17), "");
    EXPECT_EQ(Countdown(), "29:60");
    for (int col : {1, 40, 80}) EXPECT_EQ(crt::CellAt(col, 25).attr, 0x17) << col;  // light grey on blue
}

TEST_F(StatusLine, EveryDrawingPutsTheScreenBack) {
    LocalSetForeground(14);
    LocalSetBackground(0);
    crt::GotoXY(5, 7);
    pc::LogInterrupts(true);
    UpdateStatusLine();
    EXPECT_EQ(crt::WhereX(), 5);
    EXPECT_EQ(crt::WhereY(), 7);
    EXPECT_EQ(crt::WindowBottom(), 24);
    EXPECT_EQ(crt::TextAttr(), 0x0E);
    EXPECT_EQ(DoorState.LocalFg, 14);
    EXPECT_EQ(DoorState.LocalBg, 0);
    // The cursor is hidden for the drawing, then a normal underline again (16-line font).
    std::vector<std::uint16_t> shapes;
    for (const pc::InterruptCall& call : pc::InterruptLog())
        if (call.number == 0x10 && call.in.AX >> 8 == 0x01) shapes.push_back(call.in.CX);
    EXPECT_EQ(shapes, (std::vector<std::uint16_t>{0x2000, 0x0E0F}));
    EXPECT_TRUE(crt::CursorVisible());
    // A line end on row 24 still scrolls the working window only.
    DoorWriteAt(1, 24, "bottom");
    DoorWriteLine();
    EXPECT_EQ(Countdown(), "29:60");
}

TEST_F(StatusLine, WithTheLocalScreenOffTheRowIsDrawnAndTheCursorStaysHidden) {
    CallerInfo.LocalScreenOff = true;
    UpdateStatusLine();
    EXPECT_EQ(RowFrom(25, 1, 13), "BRUNO VANDYKE");
    EXPECT_FALSE(crt::CursorVisible());
}

TEST_F(StatusLine, WithoutLocalColourTheRowTakesTheConsoleColours) {
    CallerInfo.LocalColor = false;
    crt::SetTextAttr(0x07);
    UpdateStatusLine();
    EXPECT_EQ(crt::CellAt(1, 25).attr, 0x07);
    EXPECT_EQ(crt::CellAt(74, 25).attr, 0x07);
}

TEST_F(StatusLine, CountdownShowsSixtyAtAWholeMinuteAndRedrawsOnlyWhenTheSecondsChange) {
    const struct {
        std::uint32_t after;  // seconds since the previous step
        const char* shown;
    } steps[] = {{0, "29:60"}, {1, "29:59"}, {50, "29:09"}, {9, "28:60"}, {1, "28:59"}, {1201, "8:58"}};
    for (const auto& step : steps) {
        Seconds(step.after);
        UpdateStatusLine();
        EXPECT_EQ(Countdown(), step.shown);
    }
    // Within the same second the countdown is left alone.
    crt::Window(1, 1, 80, 25);
    crt::GotoXY(74, 25);
    crt::Write("xx");
    crt::Window(1, 1, 80, 24);
    UpdateStatusLine();
    EXPECT_EQ(Countdown().substr(0, 2), "xx");
}

TEST_F(StatusLine, AThousandMinutesAndMoreNeverScrollTheScreen) {
    CallerInfo.TimeLeft = 999;
    DoorWriteAt(1, 1, "top row");
    PressF(ScanF7);
    UpdateStatusLine();
    EXPECT_EQ(RowFrom(25, 73), "1003:60");  // ends in column 79
    EXPECT_EQ(RowFrom(1, 1), "top row");
    EXPECT_EQ(RowFrom(25, 1, 13), "BRUNO VANDYKE");
}

TEST_F(StatusLine, F1TwiceShowsTheHelpLineUntilTheNextRefresh) {
    ASSERT_EQ(HelpLine.size(), 61u);
    UpdateStatusLine();
    PressF(ScanF1);
    EXPECT_TRUE(DoorState.HelpShown);
    EXPECT_EQ(RowFrom(25, 1), HelpLine);
    UpdateStatusLine();  // the countdown comes back over the help line; the name part does not
    EXPECT_EQ(RowFrom(25, 1, 61), HelpLine);
    EXPECT_EQ(Countdown(), "29:60");

    PressF(ScanF1);
    EXPECT_FALSE(DoorState.HelpShown);
    EXPECT_EQ(RowFrom(25, 1), HelpLine);  // drawn again; only marked for the status line
    UpdateStatusLine();
    EXPECT_EQ(RowFrom(25, 1, 13), "BRUNO VANDYKE");
    EXPECT_EQ(RowFrom(25, 31, 19), "Vexal v1.1 - Node 7");
    EXPECT_EQ(Countdown(), "29:60");
}

TEST_F(StatusLine, F7AndF8ShowAtTheNextChangeOfTheSeconds) {
    UpdateStatusLine();
    PressF(ScanF7);
    EXPECT_EQ(DoorState.TimeAdjust, 5);
    UpdateStatusLine();
    EXPECT_EQ(Countdown(), "29:60");  // the same second: not redrawn
    Seconds(1);
    UpdateStatusLine();
    EXPECT_EQ(Countdown(), "34:59");
    PressF(ScanF8);
    PressF(ScanF8);
    Seconds(1);
    UpdateStatusLine();
    EXPECT_EQ(Countdown(), "24:58");
}

}  // namespace
