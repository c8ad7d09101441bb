#include "door/door_time.h"

#include <gtest/gtest.h>

#include "door/door_colours.h"
#include "door/door_input.h"
#include "door/door_output.h"
#include "door/door_start.h"
#include "door/status_line.h"
#include "platform/monitor/linux/endpoint.h"
#include "platform/monitor/monitor_sockets.h"
#include "platform/monitor/node_server.h"
#include "support/door_test_bed.h"
#include "termination/termination_handler.h"

namespace {

TEST(ElapsedTime, CountsAcrossMidnightAndNeverChargesABackwardsClock) {
    const struct {
        int h, m, s, h0, m0, s0;
        int hours, minutes, seconds;
    } cases[] = {
        {0, 1, 10, 23, 58, 30, 0, 2, 40},   // midnight passed
        {12, 0, 0, 10, 30, 15, 1, 29, 45},
        {10, 0, 59, 10, 0, 0, 0, 0, 59},
        {10, 5, 0, 10, 6, 30, 0, 0, -30},   // clock went back within the hour: nothing charged
    };
    for (const auto& c : cases) {
        Elapsed e = ElapsedTime(c.h, c.m, c.s, c.h0, c.m0, c.s0);
        EXPECT_EQ(e.hours, c.hours);
        EXPECT_EQ(e.minutes, c.minutes);
        EXPECT_EQ(e.seconds, c.seconds);
    }
}

class DoorTime : public DoorTestBed {
protected:
    void SetUp() override {
        DoorTestBed::SetUp();
        CallerInfo.StatusLine = true;
        StartDoorClock();
    }

    // Milliseconds on the fake clock since the test began (10:00:00).
    static std::uint64_t MsSinceStart() { return systime::Milliseconds() - 10 * 3600000ull; }

    static int CountOnScreen(const std::string& text) {
        int n = 0;
        for (int row = 1; row <= crt::Rows; ++row)
            if (crt::RowText(row).find(text) != std::string::npos) ++n;
        return n;
    }

    static int WaitEnd() {
        return EndStatus([] {
            char key = 0;
            WaitForKey(key);
        });
    }
};

TEST_F(DoorTime, TheRunBeginsWhenItsClockStartsThoughThatTimeOfDayIsFirstToldLater) {
    systime::SetFakeTime(systime::TimeOfDay{23, 59, 30, 0});
    StartDoorClock();
    systime::AdvanceFake(90'000);  // past midnight, with nothing asked of the run's clock meanwhile
    const Elapsed e = ElapsedSinceStart();
    EXPECT_EQ(e.hours, 0);
    EXPECT_EQ(e.minutes, 1);
    EXPECT_EQ(e.seconds, 30);
    StartDoorClock();  // a new start is told afresh
    EXPECT_EQ(ElapsedSinceStart().minutes, 0);
}

TEST_F(DoorTime, MinutesLeftCountsWholeMinutesAndTheSysopsAdjustment) {
    CallerInfo.TimeLeft = 30;
    EXPECT_EQ(MinutesLeft(), 30);
    systime::AdvanceFake(59'999);
    EXPECT_EQ(MinutesLeft(), 30);  // a minute only counts once it has fully passed
    systime::AdvanceFake(1);
    EXPECT_EQ(MinutesLeft(), 29);
    DoorState.TimeAdjust = -5;
    EXPECT_EQ(MinutesLeft(), 24);
    systime::AdvanceFake(2 * 3600'000);
    EXPECT_EQ(MinutesLeft(), 24 - 120);
}

TEST_F(DoorTime, AOneMinuteCallerEndsAtTheFirstRefreshAfterAMinute) {
    RemoteCaller();
    CallerInfo.TimeLeft = 1;
    EXPECT_EQ(WaitEnd(), 0);
    // The key wait sleeps from one second of the countdown to the next: the end comes at the
    // refresh of the minute's end.
    EXPECT_EQ(MsSinceStart(), 60'000u);
    EXPECT_EQ(Sent(), "\r\n");  // a line end, no message
    EXPECT_TRUE(crt::CursorVisible());
}

// The idle waits of the program, counted as each one ends.
int waits = 0;
void CountWait(void*, short) { ++waits; }

// A key the caller types at a time of the fake clock.
struct TimedKey {
    line::Line* line = nullptr;
    std::uint64_t at = events::NoWake;
    const char* key = "";
};
TimedKey timedKey;
std::uint64_t TimedKeyAt(void*) { return timedKey.at; }
void TimedKeyComes(void*, short) {
    if (systime::Milliseconds() < timedKey.at) return;
    line::LoopbackInject(*timedKey.line, timedKey.key);
    timedKey.at = events::NoWake;
}

TEST_F(DoorTime, ANodeNobodySeesSleepsToTheSecondItsTimeIsUp) {
    RemoteCaller();
    CallerInfo.TimeLeft = 2;
    view::StartHeadless();  // a caller on standard input and output, and no monitor
    waits = 0;
    events::Add(events::Source{nullptr, nullptr, &CountWait, nullptr});
    EXPECT_EQ(WaitEnd(), 0);
    // The same second as with the countdown shown, without a wake for each one before it.
    EXPECT_EQ(MsSinceStart(), 120'000u);
    EXPECT_LE(waits, 2);
    EXPECT_EQ(Sent(), "\r\n");
}

TEST_F(DoorTime, AMonitorThatComesFindsTheCountdownAsItIsAndSeesItTurn) {
    RemoteCaller();
    CallerInfo.TimeLeft = 2;
    view::StartHeadless();
    std::vector<std::string> notes;
    ASSERT_TRUE(monitor::Publish(1, [] { return monitor::Hello{}; }, notes));
    events::Add(events::Source{nullptr, nullptr, &TimedKeyComes, &TimedKeyAt});
    UpdateStatusLine();
    EXPECT_EQ(RowFrom(25, 74), "1:60");
    // Half a minute nobody sees, then a key; then a monitor comes to watch.
    timedKey = TimedKey{caller, systime::Milliseconds() + 30'000, "a"};
    char key = 0;
    WaitForKey(key);
    EXPECT_EQ(RowFrom(25, 74), "1:60") << "not drawn while nobody looked";
    const int watcher = monitor_test::Connect(monitor::SocketName(1));
    ASSERT_GE(watcher, 0);
    monitor_test::Send(watcher, monitor::EncodeWatch());
    events::Poll();
    timedKey = TimedKey{caller, systime::Milliseconds() + 1'500, "b"};
    WaitForKey(key);
    EXPECT_EQ(RowFrom(25, 74), "1:29") << "at once, and again each second while watched";
    close(watcher);
    monitor::Reset();
}

TEST_F(DoorTime, NoTimeLeftEndsAtTheFirstKeyWait) {
    CallerInfo.TimeLeft = 0;
    keyboard::Push("x");  // read in the first pass, but never returned
    EXPECT_EQ(WaitEnd(), 0);
    EXPECT_EQ(MsSinceStart(), 0u);
}

TEST_F(DoorTime, TheEndForTimeLeavesTheStatusRowInPlace) {
    CallerInfo.TimeLeft = 0;
    CallerInfo.FirstName = "BRUNO";
    DoorWriteAt(1, 1, "top row");
    DoorWriteAt(1, 10, "at the cursor");
    EXPECT_EQ(WaitEnd(), 0);
    EXPECT_EQ(RowFrom(1, 1), "top row");
    EXPECT_EQ(RowFrom(25, 1, 5), "BRUNO");
    EXPECT_EQ(crt::WhereY(), 11);  // the line end went to the working window
    EXPECT_EQ(crt::WindowBottom(), 24);
}

TEST_F(DoorTime, WithNotesTheCallerIsToldTheTimeIsUp) {
    CallerInfo.TimeLeft = 0;
    CallerInfo.CallerNotes = true;
    DoorSetColour(7, 1);  // in the middle of the answer field
    EXPECT_EQ(WaitEnd(), 0);
    EXPECT_EQ(RowFrom(22, 3), "Your time is up. Goodbye!");
    EXPECT_EQ(crt::CellAt(3, 22).attr, 0x0E);  // yellow on black
}

TEST_F(DoorTime, TheTimeLimitHoldsInALocalRunToo) {
    CallerInfo.TimeLeft = 0;
    CallerInfo.LocalMode = true;
    EXPECT_EQ(WaitEnd(), 0);
}

TEST_F(DoorTime, TakingAwayTheLastMinutesEndsTheRunAtTheNextRefresh) {
    RemoteCaller();
    CallerInfo.TimeLeft = 10;
    constexpr std::uint8_t ScanF8 = 66;
    keyboard::PushExtended(ScanF8);
    keyboard::PushExtended(ScanF8);
    EXPECT_EQ(WaitEnd(), 0);
    EXPECT_EQ(DoorState.TimeAdjust, -10);
    // The first pass refreshed with ten minutes left; the next refresh comes with the next second.
    EXPECT_EQ(MsSinceStart(), 1000u);
    EXPECT_EQ(Sent(), "\r\n");
}

TEST_F(DoorTime, TheRunGoesOnAcrossMidnight) {
    systime::SetFakeTime({23, 59, 30, 0});
    StartDoorClock();
    CallerInfo.TimeLeft = 2;
    systime::AdvanceFake(60'000);  // 00:00:30
    EXPECT_EQ(MinutesLeft(), 1);
    UpdateStatusLine();
    EXPECT_EQ(RowFrom(25, 74), "0:60");
    EXPECT_EQ(WaitEnd(), 0);
    const systime::TimeOfDay end = systime::GetTime();
    EXPECT_EQ(end.hour, 0);
    EXPECT_EQ(end.minute, 1);
    EXPECT_EQ(end.second, 30);
}

TEST_F(DoorTime, CarrierLostDuringAWaitEndsWithTheLocalMessageOnly) {
    RemoteCaller();
    CallerTypes("x");
    HangUp();
    char key = 0;
    WaitForKey(key);
    EXPECT_EQ(key, 'x');  // what came before the hang-up is still read
    EXPECT_EQ(WaitEnd(), 0);
    EXPECT_EQ(Sent(), "");
    EXPECT_EQ(CountOnScreen("Carrier Dropped, returning to BBS."), 1);
}

TEST_F(DoorTime, CarrierLostDuringOutputSendsNothingMore) {
    RemoteCaller();
    DoorWrite("before ");
    HangUp();
    EXPECT_EQ(EndStatus([] { DoorWriteLine("after"); }), 0);
    EXPECT_EQ(Sent(), "before ");
    EXPECT_TRUE(ScreenShows("Carrier Dropped, returning to BBS."));
    EXPECT_FALSE(ScreenShows("after"));
}

TEST_F(DoorTime, AHangUpInALocalRunEndsLikeALostCarrierOnceTheKeysTypedBeforeAreRead) {
    CallerInfo.LocalMode = true;
    keyboard::Push("x");
    signals::RaiseHangup();
    char key = 0;
    WaitForKey(key);
    EXPECT_EQ(key, 'x');
    EXPECT_EQ(WaitEnd(), 0);
    EXPECT_TRUE(ScreenShows("Carrier Dropped, returning to BBS."));
}

TEST_F(DoorTime, ALocalRunWithoutAnyLocalKeyboardEndsLikeALostCarrier) {
    // Started with no terminal at all: nobody could ever press a key.
    CallerInfo.LocalMode = true;
    keyboard::UseNone();
    EXPECT_EQ(WaitEnd(), 0);
    EXPECT_TRUE(ScreenShows("Carrier Dropped, returning to BBS."));
}

// What start-up leaves installed: the door's exit handler in front of the termination handler,
// here with a counter between them.
int terminationRuns = 0;
void CountedTermination() {
    ++terminationRuns;
    TerminationHandler();
}

TEST_F(DoorTime, ASecondCarrierLossInTheTerminationNoticeEndsAtOnce) {
    RemoteCaller();
    DoorWrite("play");
    terminationRuns = 0;
    dos::ExitProc = CountedTermination;
    DoorState.PreviousExitHandler = dos::ExitProc;
    dos::ExitProc = DoorExitHandler;
    HangUp();
    EXPECT_EQ(WaitEnd(), 0);
    // The notice found no carrier either: the message a second time, then the end at once.
    EXPECT_EQ(CountOnScreen("Carrier Dropped, returning to BBS."), 2);
    EXPECT_FALSE(ScreenShows("Normal Termination"));
    EXPECT_EQ(terminationRuns, 1);
    EXPECT_EQ(dos::ExitProc, nullptr);
    EXPECT_FALSE(DoorState.PortIsOpen);
    EXPECT_FALSE(std::filesystem::exists("ERROR.LOG"));
    EXPECT_EQ(Sent(), "play");
}

TEST_F(DoorTime, ANormalEndWithCarrierStillWritesTheNotice) {
    CallerInfo.LocalMode = true;
    InstallTerminationHandler();
    DoorState.PreviousExitHandler = dos::ExitProc;
    dos::ExitProc = DoorExitHandler;
    EXPECT_EQ(EndStatus([] { dos::Halt(0); }), 0);
    EXPECT_TRUE(ScreenShows("Normal Termination"));
}

}  // namespace
