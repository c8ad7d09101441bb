// The 8259 pair and the taking of hardware interrupts on the one thread.
#include <gtest/gtest.h>

#include <vector>

#include "platform/clock/systime.h"
#include "platform/pc/bus.h"
#include "platform/pc/interrupts.h"
#include "platform/pc/pic.h"

namespace {

std::vector<int> taken;
bool flagInsideHandler = true;
bool sendEoi = true;

void RecordIrq5(pc::Registers&) {
    taken.push_back(5);
    flagInsideHandler = pc::InterruptsEnabled();
    if (sendEoi) pc::Out(0x20, 0x20);
}
void RecordIrq7(pc::Registers&) {
    taken.push_back(7);
    if (sendEoi) pc::Out(0x20, 0x20);
}
void RecordIrq10(pc::Registers&) {
    taken.push_back(10);
    pc::Out(0xA0, 0x20);
    pc::Out(0x20, 0x20);
}

class Pic : public ::testing::Test {
protected:
    void SetUp() override {
        systime::UseFakeClock({12, 0, 0, 0});
        pc::Reset();
        taken.clear();
        sendEoi = true;
        pc::SetVector(0x0D, pc::CodeAddress(&RecordIrq5));
        pc::SetVector(0x0F, pc::CodeAddress(&RecordIrq7));
        pc::SetVector(0x72, pc::CodeAddress(&RecordIrq10));
    }
    void TearDown() override { pc::Reset(); }
};

TEST_F(Pic, MaskedRequestWaitsUntilUnmasked) {
    pc::PicSetLine(7, true);
    pc::DeliverPending();
    EXPECT_TRUE(taken.empty());
    EXPECT_EQ(pc::In(0x21) & 0x80, 0x80);
    pc::Out(0x21, static_cast<std::uint8_t>(pc::In(0x21) & ~0x80));
    EXPECT_EQ(taken, std::vector<int>{7});
    EXPECT_EQ(pc::PicInService(0), 0x00) << "the handler's EOI ended it";
}

TEST_F(Pic, InterruptFlagHoldsRequestsAndTakingOneClearsItForTheHandler) {
    pc::Out(0x21, 0x00);
    pc::Cli();
    pc::PicSetLine(5, true);
    pc::In(0x21);
    EXPECT_TRUE(taken.empty());
    pc::Sti();
    EXPECT_EQ(taken, std::vector<int>{5});
    EXPECT_FALSE(flagInsideHandler);
    EXPECT_TRUE(pc::InterruptsEnabled()) << "returning puts the flag back";
}

TEST_F(Pic, InServiceBlocksEqualAndLowerPriorityUntilEndOfInterrupt) {
    pc::Out(0x21, 0x00);
    sendEoi = false;
    pc::PicSetLine(5, true);
    pc::In(0x21);
    pc::PicSetLine(7, true);
    pc::In(0x21);
    EXPECT_EQ(taken, std::vector<int>{5});
    EXPECT_EQ(pc::PicInService(0), 0x20);
    pc::Out(0x20, 0x0B);  // OCW3: read the in-service register
    EXPECT_EQ(pc::In(0x20), 0x20);
    sendEoi = true;
    pc::Out(0x20, 0x20);
    EXPECT_EQ((std::vector<int>{5, 7}), taken);
}

TEST_F(Pic, HigherPriorityGoesFirst) {
    pc::Cli();
    pc::Out(0x21, 0x00);
    pc::PicSetLine(7, true);
    pc::PicSetLine(5, true);
    pc::Sti();
    EXPECT_EQ((std::vector<int>{5, 7}), taken);
}

TEST_F(Pic, EdgeTriggeredLineThatStaysHighRaisesOnlyOnce) {
    pc::Out(0x21, 0x00);
    pc::PicSetLine(7, true);
    pc::In(0x21);
    pc::In(0x21);
    EXPECT_EQ(taken, std::vector<int>{7});
    pc::PicSetLine(7, false);
    pc::PicSetLine(7, true);
    pc::In(0x21);
    EXPECT_EQ((std::vector<int>{7, 7}), taken);
}

TEST_F(Pic, SlaveLinesArriveThroughTheCascade) {
    pc::Out(0x21, 0xFF);                              // cascade line closed on the master
    pc::Out(0xA1, static_cast<std::uint8_t>(~0x04));  // IRQ 10 open on the slave
    pc::PicSetLine(10, true);
    pc::In(0x21);
    EXPECT_TRUE(taken.empty());
    pc::Out(0x21, 0xFB);
    EXPECT_EQ(taken, std::vector<int>{10});
    EXPECT_EQ(pc::PicInService(0), 0x00);
    EXPECT_EQ(pc::PicInService(1), 0x00);
}

TEST_F(Pic, UnclaimedInterruptIsMaskedAndEnded) {
    pc::Out(0x21, 0x00);
    pc::PicSetLine(6, true);  // vector 0Eh: still the power-on routine
    pc::In(0x21);
    EXPECT_EQ(pc::PicMask(0) & 0x40, 0x40);
    EXPECT_EQ(pc::PicInService(0), 0x00);
}

TEST_F(Pic, SoftwareInterruptClearsTheFlagForItsHandler) {
    pc::SetVector(0x60, pc::CodeAddress(&RecordIrq5));
    sendEoi = false;
    pc::Registers r;
    pc::Intr(0x60, r);
    EXPECT_FALSE(flagInsideHandler);
    EXPECT_TRUE(pc::InterruptsEnabled());
    pc::Registers untouched;
    untouched.AX = 0x1234;
    pc::Intr(0x61, untouched);  // null vector: nothing
    EXPECT_EQ(untouched.AX, 0x1234);
}

}  // namespace
