#include "door/sysop_keys.h"

#include "door/door_input.h"
#include "platform/pc/interrupts.h"
#include "support/door_test_bed.h"

namespace {

constexpr std::uint8_t ScanF10 = 68;
const std::string Goodbye = "The SYSOP has terminated the game and is returning you to the BBS!";

class SysopKeys : public DoorTestBed {
protected:
    void SetUp() override {
        DoorTestBed::SetUp();
        CallerInfo.StatusLine = false;
        DoorState.ProgramName = "Vexal v1.1";
    }
};

TEST_F(SysopKeys, OnlyTheTimeKeysChangeStateAndEveryKeyComesBackAsNothing) {
    const struct {
        std::uint8_t scan;
        int adjust;
        bool help;
    } cases[] = {
        {59, 0, true},                                       // F1
        {61, 0, false}, {62, 0, false}, {63, 0, false}, {64, 0, false}, {67, 0, false},  // F3..F6, F9
        {65, 5, false}, {66, -5, false},                     // F7, F8
        {58, 0, false}, {69, 0, false}, {72, 0, false}, {133, 0, false},  // not F1..F10
    };
    for (const auto& c : cases) {
        DoorState.TimeAdjust = 0;
        DoorState.HelpShown = false;
        std::uint8_t key = c.scan;
        HandleSysopKey(key);
        EXPECT_EQ(key, 0) << int(c.scan);
        EXPECT_EQ(DoorState.TimeAdjust, c.adjust) << int(c.scan);
        EXPECT_EQ(DoorState.HelpShown, c.help) << int(c.scan);
        EXPECT_FALSE(ScreenShows(Goodbye));
    }
}

TEST_F(SysopKeys, EjectSaysGoodbyeInBrightWhiteAndGivesTheTimeBack) {
    RemoteCaller();
    pc::LogInterrupts(true);
    const std::uint64_t start = systime::Milliseconds();
    SysopEject();
    EXPECT_EQ(Sent(), "\r\n\r\n\x1b[1;37m" + Goodbye);
    int releases = 0;
    for (const pc::InterruptCall& call : pc::InterruptLog()) releases += call.number == 0x28;
    EXPECT_EQ(releases, 2);
    EXPECT_EQ(systime::Milliseconds() - start, 500u);
    EXPECT_EQ(crt::CellAt(1, 3).attr, 0x0F);
    EXPECT_EQ(RowFrom(3, 1), Goodbye);
}

// F10 arrives a second after the caller began typing a line.
bool f10Pressed = false;
void PressF10Later(line::Line&) {
    if (!f10Pressed && systime::Milliseconds() >= 10 * 3600'000ull + 1000) {
        keyboard::PushExtended(ScanF10);
        f10Pressed = true;
    }
}

TEST_F(SysopKeys, F10EndsTheRunInsideALineInput) {
    RemoteCaller();
    CallerTypes("ab");
    f10Pressed = false;
    caller->onService = PressF10Later;
    Text line;
    EXPECT_EQ(EndStatus([&] { DoorReadLine(line); }), 0);
    EXPECT_EQ(Sent(), "ab\r\n\r\n\x1b[1;37m" + Goodbye);
    EXPECT_TRUE(ScreenShows(Goodbye));
}

}  // namespace
