// The inactivity limit: the warning a minute before, the end as at the time limit, and a key
// that starts the count again.
#include "door/inactivity.h"

#include <vector>

#include "door/door_input.h"
#include "door/door_output.h"
#include "door/door_time.h"
#include "platform/clock/event_wait.h"
#include "support/door_test_bed.h"

namespace {

const std::string Warning = "\aAre you still there? Press a key within 60 seconds or you return to the BBS.";

class Inactivity : public DoorTestBed {
protected:
    std::uint64_t start = 0;

    void SetUp() override {
        DoorTestBed::SetUp();
        RemoteCaller();
        CallerInfo.InactivityMinutes = 2;
        CallerInfo.TimeLeft = 30;
        StartDoorClock();
        start = systime::Milliseconds();
        InactivityKey();
    }

    std::uint64_t Since() const { return systime::Milliseconds() - start; }

    static int WaitEnd() {
        return EndStatus([] {
            char key = 0;
            WaitForKey(key);
        });
    }
};

TEST_F(Inactivity, ACallerWhoTypesNothingIsWarnedThenEndedAsAtTheTimeLimit) {
    DoorGotoXY(30, 22);  // somewhere in a screen, say an answer field
    Sent();
    EXPECT_EQ(WaitEnd(), 0);
    EXPECT_EQ(Since(), 120'000u);
    // The warning on the bottom row with the cursor put back, then only the line end of the
    // time limit.
    EXPECT_EQ(Sent(), "\x1b[24;1f\x1b[K" + Warning + "\x1b[22;30f\r\n");
    EXPECT_EQ(RowFrom(24, 1), Warning.substr(1));
}

// When the idle wait serviced its sources: each time the key wait woke.
std::vector<std::uint64_t> wakes;
void NoteWake(void*, short) { wakes.push_back(systime::Milliseconds()); }

TEST_F(Inactivity, WithoutTheStatusLineTheKeyWaitSleepsUntilTheWarningAndThenUntilTheEnd) {
    CallerInfo.StatusLine = false;
    wakes.clear();
    events::Add(events::Source{nullptr, nullptr, &NoteWake});
    EXPECT_EQ(WaitEnd(), 0);
    ASSERT_FALSE(wakes.empty());
    EXPECT_EQ(wakes.front(), start + 60'000);
    EXPECT_EQ(wakes.back(), start + 120'000);
    EXPECT_LE(wakes.size(), 3u);  // the warning, the end, and at most the output of the end
    EXPECT_EQ(RowFrom(24, 1), Warning.substr(1));
}

TEST_F(Inactivity, TheWarningComesAMinuteBeforeAndAKeyTakesItAwayAndStartsAgain) {
    EXPECT_EQ(InactivityDeadline(), start + 60'000);
    systime::AdvanceFake(59'999);
    CheckInactivity();
    EXPECT_EQ(RowFrom(24, 1), "");
    systime::AdvanceFake(1);
    CheckInactivity();
    EXPECT_EQ(RowFrom(24, 1), Warning.substr(1));
    EXPECT_EQ(InactivityDeadline(), start + 120'000);

    DoorGotoXY(5, 7);
    Sent();
    CallerTypes("x");
    char key = 0;
    WaitForKey(key);
    EXPECT_EQ(key, 'x');
    EXPECT_EQ(RowFrom(24, 1), "");
    EXPECT_EQ(Sent(), "\x1b[24;1f\x1b[K\x1b[7;5f");
    EXPECT_EQ(InactivityDeadline(), systime::Milliseconds() + 60'000);
    systime::AdvanceFake(100'000);  // past the old end, not past the new one
    EXPECT_EQ(EndStatus(CheckInactivity), -1);
}

TEST_F(Inactivity, AOneMinuteLimitWarnsHalfWay) {
    CallerInfo.InactivityMinutes = 1;
    InactivityKey();
    EXPECT_EQ(InactivityDeadline(), systime::Milliseconds() + 30'000);
    systime::AdvanceFake(30'000);
    CheckInactivity();
    EXPECT_EQ(RowFrom(24, 1), "Are you still there? Press a key within 30 seconds or you return to the BBS.");
    systime::AdvanceFake(30'000);
    EXPECT_EQ(EndStatus(CheckInactivity), 0);
}

TEST_F(Inactivity, NothingIsWatchedWithoutALimitInALocalRunOrInAChat) {
    const struct {
        const char* why;
        void (*set)();
    } cases[] = {
        {"no limit", [] { CallerInfo.InactivityMinutes = 0; }},
        {"local run", [] { CallerInfo.LocalMode = true; }},
        {"sysop chat", [] { DoorState.InChat = true; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        CallerInfo.InactivityMinutes = 2;
        CallerInfo.LocalMode = false;
        DoorState.InChat = false;
        InactivityKey();
        c.set();
        EXPECT_EQ(InactivityDeadline(), NoInactivityDeadline);
        systime::AdvanceFake(600'000);
        EXPECT_EQ(EndStatus(CheckInactivity), -1);
        EXPECT_EQ(RowFrom(24, 1), "");
    }
}

}  // namespace
