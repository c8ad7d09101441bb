#include "platform/screen/keyboard.h"

#include <gtest/gtest.h>

#include "platform/clock/event_wait.h"
#include "platform/clock/systime.h"
#include "platform/dos/exit.h"
#include "platform/dos/signals.h"

namespace {

class Keyboard : public ::testing::Test {
protected:
    void SetUp() override {
        keyboard::Reset();
        events::Reset();
        signals::Reset();
        dos::ResetExit();
        dos::UseTestEnd(true);
        systime::UseFakeClock({10, 0, 0, 0});
        reads = 0;
        keyAfterReads = -1;
    }
    void TearDown() override {
        keyboard::Reset();
        signals::Reset();
        dos::ResetExit();
        systime::UseHostClock();
    }

    // A terminal that has a key ready from its keyAfterReads-th read on.
    static inline int reads = 0;
    static inline int keyAfterReads = -1;
    static void FakeTerminal() {
        ++reads;
        if (reads == keyAfterReads) keyboard::EnqueueExtended(keyboard::ScanF1);
    }
};

TEST_F(Keyboard, TheScriptGivesItsKeysInOrderThenEndsTheTest) {
    keyboard::UseScript();
    keyboard::Push("ab");
    keyboard::PushExtended(keyboard::ScanF10);
    keyboard::Push("\r");
    std::string got;
    while (keyboard::KeyPressed()) got += static_cast<char>(keyboard::ReadKey());
    EXPECT_EQ(got, std::string("ab\0D\r", 5));
    EXPECT_TRUE(keyboard::ScriptEmpty());
    EXPECT_THROW(keyboard::ReadKey(), keyboard::ScriptExhausted);
}

TEST_F(Keyboard, APendingBreakEndsTheProgramWithStatus255) {
    keyboard::UseScript();
    keyboard::Push("x");
    for (bool readKey : {false, true}) {
        signals::RaiseBreak();
        try {
            if (readKey)
                keyboard::ReadKey();
            else
                keyboard::KeyPressed();
            FAIL() << "no program end";
        } catch (const dos::ProgramEnd& end) {
            EXPECT_EQ(end.status, 255);
        }
    }
}

TEST_F(Keyboard, WithoutASourceNoKeyIsEverPressed) {
    keyboard::UseNone();
    for (int i = 0; i < 10; ++i) EXPECT_FALSE(keyboard::KeyPressed());
}

TEST_F(Keyboard, TheTerminalIsReadAtMostOnceAMillisecondByKeyPressed) {
    keyboard::UseTerminal(FakeTerminal);
    for (int i = 0; i < 1000; ++i) EXPECT_FALSE(keyboard::KeyPressed());
    EXPECT_EQ(reads, 1);  // the fake clock stood still
    systime::AdvanceFake(1);
    EXPECT_FALSE(keyboard::KeyPressed());
    EXPECT_EQ(reads, 2);
    keyAfterReads = 3;
    systime::AdvanceFake(1);
    EXPECT_TRUE(keyboard::KeyPressed());
    EXPECT_EQ(keyboard::ReadKey(), 0);
    EXPECT_TRUE(keyboard::KeyPressed());  // the scan code is waiting, no read needed
    EXPECT_EQ(keyboard::ReadKey(), keyboard::ScanF1);
    EXPECT_EQ(reads, 3);
}

TEST_F(Keyboard, ReadKeyWaitsUntilTheTerminalHasAKey) {
    keyboard::UseTerminal(FakeTerminal);
    keyAfterReads = 5;
    std::uint64_t start = systime::Milliseconds();
    EXPECT_EQ(keyboard::ReadKey(), 0);
    EXPECT_EQ(keyboard::ReadKey(), keyboard::ScanF1);
    EXPECT_EQ(reads, 5);
    EXPECT_EQ(systime::Milliseconds() - start, 4u * events::FakeIdleMs);  // it slept between reads
}

TEST_F(Keyboard, TheTerminalSourceKeepsPacingWithTheHostClock) {
    systime::UseHostClock();
    keyboard::UseTerminal(FakeTerminal);
    std::uint64_t start = systime::Milliseconds();
    for (int i = 0; i < 200000; ++i) keyboard::KeyPressed();
    std::uint64_t elapsed = systime::Milliseconds() - start;
    EXPECT_LE(static_cast<std::uint64_t>(reads), elapsed + 1);
}

}  // namespace
