// What a line does with the output it collects: a full buffer never stops in the middle of an
// escape sequence, and a caller who takes nothing for the stall limit is treated as gone.
#include <gtest/gtest.h>

#include <string>

#include "platform/clock/event_wait.h"
#include "platform/clock/systime.h"
#include "platform/dos/signals.h"
#include "platform/line/line.h"

namespace {

class LineOutput : public ::testing::Test {
protected:
    void SetUp() override {
        systime::UseFakeClock({12, 0, 0, 0});
        signals::Reset();
        line::EndingRun(false);
        line::OpenLoopback(l);
        l.hasModemLines = false;  // carrier while connected, like a socket or a pseudo-terminal
    }
    void TearDown() override {
        line::EndingRun(false);
        line::Close(l);
    }
    void Put(const std::string& bytes) {
        for (char c : bytes) line::PutByte(l, static_cast<std::uint8_t>(c));
    }
    line::Line l;
};

TEST_F(LineOutput, AFullBufferIsWrittenUpToTheStartOfAnUnfinishedEscapeSequence) {
    const struct {
        std::string tail;
        std::size_t held;
    } cases[] = {
        {"\x1b", 1},          {"\x1b[", 2},  {"\x1b[12;4", 6},
        {"\x1b[12;40H", 0},   {"\x1b" "c", 0}, {"abc", 0},
    };
    for (const auto& c : cases) {
        Put(std::string(line::OutputCapacity - c.tail.size(), 'a') + c.tail);
        const std::string sent = line::LoopbackTakeSent(l);
        EXPECT_EQ(sent.size(), line::OutputCapacity - c.held) << c.tail;
        EXPECT_EQ(line::OutputHeld(l), c.held) << c.tail;
        EXPECT_TRUE(line::HasRoom(l));
        line::Flush(l);  // the rest goes at the next wait
        EXPECT_EQ(line::LoopbackTakeSent(l), c.tail.substr(c.tail.size() - c.held)) << c.tail;
    }
}

TEST_F(LineOutput, ACallerWhoTakesNothingForTheStallLimitIsGone) {
    line::LoopbackStall(l, true);
    Put("x");
    line::Flush(l);
    systime::AdvanceFake(line::StallLimitMs - 1);
    line::Flush(l);
    EXPECT_TRUE(line::Modem(l).dcd);
    EXPECT_EQ(line::WakeAt(l), systime::Milliseconds() + 1) << "a sleeping wait wakes for the limit";
    systime::AdvanceFake(1);
    line::Flush(l);
    EXPECT_FALSE(line::Modem(l).dcd);
    EXPECT_TRUE(line::HasRoom(l)) << "what is left goes nowhere, so no wait hangs on it";
    EXPECT_EQ(line::OutputHeld(l), 0u);
}

TEST_F(LineOutput, AtTheEndASlowCallerGetsEverythingAndAStalledOneIsGivenUpSoon) {
    l.speed = 38400;  // a kilobyte takes 267 ms: the stall limit is 5 s and twice that
    line::LoopbackStall(l, true);
    Put(std::string(8000, 's'));
    line::EndingRun();
    line::LoopbackTakeAtMost(l, 2000);
    for (int i = 0; i < 4; ++i) {  // the caller takes 2,000 bytes every 1.5 s, a third of the speed
        line::Flush(l);
        systime::AdvanceFake(1500);
        line::LoopbackStall(l, false);
        line::Flush(l);
    }
    EXPECT_TRUE(line::Modem(l).dcd);
    EXPECT_EQ(line::LoopbackTakeSent(l).size(), 8000u);
    line::LoopbackStall(l, true);  // and then stops reading
    Put("stalled");
    line::Flush(l);
    systime::AdvanceFake(5532);
    line::Flush(l);
    EXPECT_TRUE(line::Modem(l).dcd);
    systime::AdvanceFake(1);
    line::Flush(l);
    EXPECT_FALSE(line::Modem(l).dcd);
}

TEST_F(LineOutput, AtTheEndACallerWhoTakesALittleNowAndThenIsGivenUpOnceWhatWasLeftHadItsTime) {
    // At 38,400 bit/s: 1,000 bytes left take 260 ms, and the drain has four times that and five
    // seconds. What is queued after the drain began (a driver's buffer emptying into the line)
    // adds its own time: 9,600 bytes more, 10,000 ms more.
    const struct {
        std::size_t queuedLater;
        std::uint64_t givenUpAt;
    } cases[] = {{0, 6041}, {9600, 16'041}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.queuedLater);
        line::OpenLoopback(l);
        l.hasModemLines = false;
        l.speed = 38400;
        line::LoopbackStall(l, true);
        Put(std::string(1000, 'x'));
        line::EndingRun();
        line::Flush(l);
        Put(std::string(c.queuedLater, 'y'));
        line::LoopbackTakeAtMost(l, 10);
        const std::uint64_t start = systime::Milliseconds();
        std::uint64_t at = 0;
        for (std::uint64_t ms = 0; ms <= 20'000 && at == 0; ++ms) {
            if (ms % 1000 == 0) line::LoopbackStall(l, false);  // ten bytes a second
            line::Flush(l);
            if (!line::Modem(l).dcd) at = systime::Milliseconds() - start;
            systime::AdvanceFake(1);
        }
        EXPECT_EQ(at, c.givenUpAt);
        EXPECT_LT(line::LoopbackTakeSent(l).size(), 1000u);
        EXPECT_EQ(line::OutputHeld(l), 0u);
        line::Close(l);
    }
}

TEST_F(LineOutput, AtTheEndACarrierThatDropsEndsTheDrainAtOnce) {
    l.hasModemLines = true;  // a serial port: its carrier says whether anyone is there
    line::LoopbackStall(l, true);
    Put("the last screen");
    line::EndingRun();
    line::Flush(l);
    EXPECT_EQ(line::OutputHeld(l), 15u) << "the caller may still read it";
    line::LoopbackSetCarrier(l, false);
    line::Flush(l);
    EXPECT_EQ(line::OutputHeld(l), 0u);
    EXPECT_EQ(line::WakeAt(l), events::NoWake) << "nothing is left to wake for";
}

}  // namespace
