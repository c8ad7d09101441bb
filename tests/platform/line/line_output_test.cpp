// What a line does with the output it collects: a full buffer never stops in the middle of an
// escape sequence, and a caller who takes nothing for the stall limit is treated as gone.
#include <gtest/gtest.h>

#include <string>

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
    line::EndingRun();
    l.speed = 38400;  // a kilobyte takes 267 ms: the limit is 1 s and twice that
    line::LoopbackStall(l, true);
    for (int i = 0; i < 20; ++i) {  // the caller takes what is waiting every 1.5 s
        Put("slow");
        line::Flush(l);
        systime::AdvanceFake(1500);
        line::LoopbackStall(l, false);
        line::Flush(l);
        line::LoopbackStall(l, true);
    }
    EXPECT_TRUE(line::Modem(l).dcd);
    EXPECT_EQ(line::LoopbackTakeSent(l).size(), 80u);
    Put("stalled");
    line::Flush(l);
    systime::AdvanceFake(1533);
    line::Flush(l);
    EXPECT_FALSE(line::Modem(l).dcd);
}

}  // namespace
