#include "platform/speaker/speaker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/clock/event_wait.h"
#include "platform/clock/systime.h"
#include "platform/dos/exit.h"

namespace {

using speaker::Tone;

class Speaker : public ::testing::Test {
protected:
    void SetUp() override {
        events::Reset();
        dos::ResetExit();
        dos::UseTestEnd(true);
        systime::UseFakeClock({12, 0, 0, 0});
        speaker::UseRecorder();
    }
    void TearDown() override {
        speaker::Reset();
        dos::ResetExit();
        systime::UseHostClock();
    }
};

TEST_F(Speaker, TonesAndSilencesWithTheirDurations) {
    speaker::Sound(1000);
    systime::Delay(250);
    speaker::NoSound();
    systime::Delay(250);
    EXPECT_EQ(speaker::Recorded(), (std::vector<Tone>{{1000, 250}, {0, 250}}));
}

TEST_F(Speaker, TheRightAnswerTune) {
    for (auto [hz, ms] : {std::pair{1500, 100}, {1000, 50}, {1500, 100}, {1000, 50}}) {
        speaker::Sound(static_cast<std::uint16_t>(hz));
        systime::Delay(static_cast<std::uint32_t>(ms));
    }
    speaker::NoSound();
    EXPECT_EQ(speaker::Recorded(), (std::vector<Tone>{{1500, 100}, {1000, 50}, {1500, 100}, {1000, 50}, {0, 0}}));
}

TEST_F(Speaker, OnlyChangesCount) {
    speaker::NoSound();  // silent already: nothing to tell
    systime::Delay(100);
    speaker::Sound(800);
    systime::Delay(100);
    speaker::Sound(800);  // the same tone goes on
    systime::Delay(50);
    speaker::Sound(0);
    speaker::NoSound();
    systime::Delay(10);
    EXPECT_EQ(speaker::Recorded(), (std::vector<Tone>{{800, 150}, {0, 10}}));
}

std::vector<Tone> sunk;

TEST_F(Speaker, TheHostHandsEveryToneToItsSinkOnceItsDurationIsKnown) {
    sunk.clear();
    speaker::UseHost([](const Tone& tone) { sunk.push_back(tone); });
    speaker::Sound(1000);
    systime::Delay(250);
    speaker::NoSound();
    systime::Delay(250);
    speaker::Sound(800);
    systime::Delay(125);
    EXPECT_EQ(sunk, (std::vector<Tone>{{1000, 250}, {0, 250}}));
    EXPECT_THROW(dos::Halt(0), dos::ProgramEnd);  // the end of the program completes the last one
    EXPECT_EQ(sunk, (std::vector<Tone>{{1000, 250}, {0, 250}, {800, 125}}));
}

}  // namespace
