// The 8250 model as the driver sees it through the bus, with a loopback as the far end.
#include <gtest/gtest.h>

#include "platform/clock/systime.h"
#include "platform/dos/signals.h"
#include "platform/line/line.h"
#include "platform/pc/bus.h"
#include "platform/pc/interrupts.h"
#include "platform/pc/pic.h"

namespace {

constexpr std::uint16_t B = 0x3F8;

class UartModel : public ::testing::Test {
protected:
    void SetUp() override {
        systime::UseFakeClock({12, 0, 0, 0});
        signals::Reset();
        pc::Reset();
        line = &pc::AssignLoopback(1, B, 4);
        pc::Out(B + 4, 0x02);  // RTS up: the far end sends
    }
    void TearDown() override {
        pc::Reset();
        signals::Reset();
    }
    std::uint8_t Iir() { return pc::In(B + 2); }
    line::Line* line = nullptr;
};

TEST_F(UartModel, IdentifiesPendingConditionsByPriority) {
    pc::Out(B + 1, 0x0F);
    pc::In(B + 6);                      // clear the deltas of the first look at the lines
    line::LoopbackLineError(*line, 0x08);  // framing error, comes with the byte
    line::LoopbackInject(*line, "A");
    line::LoopbackSetCarrier(*line, false);
    pc::In(B + 7);  // any access lets the chip take the byte and the modem change

    EXPECT_EQ(Iir(), 0x06);
    EXPECT_EQ(pc::In(B + 5) & 0x09, 0x09);  // data ready and framing error
    EXPECT_EQ(Iir(), 0x04);
    EXPECT_EQ(pc::In(B + 0), 'A');
    EXPECT_EQ(Iir(), 0x02);  // enabling THRE with THR empty raised it
    EXPECT_EQ(Iir(), 0x00);  // reading IIR cleared THRE; the carrier change is left
    EXPECT_EQ(pc::In(B + 6) & 0x08, 0x08);  // delta DCD
    EXPECT_EQ(Iir(), 0x01);
}

TEST_F(UartModel, ConditionsCountOnlyWhenEnabled) {
    line::LoopbackInject(*line, "A");
    line::LoopbackSetCarrier(*line, false);
    pc::In(B + 7);
    pc::Out(B + 1, 0x00);
    EXPECT_EQ(Iir(), 0x01);
    pc::Out(B + 1, 0x08);
    EXPECT_EQ(Iir(), 0x00);
    pc::Out(B + 1, 0x09);
    EXPECT_EQ(Iir(), 0x04);
}

TEST_F(UartModel, ThreIsClearedByWritingThrAndComesBackWhenTheLineTakesTheByte) {
    pc::Out(B + 1, 0x02);
    EXPECT_EQ(Iir(), 0x02);
    pc::Out(B + 0, 'x');
    EXPECT_EQ(pc::In(B + 5) & 0x60, 0x60);  // the line took it at once
    EXPECT_EQ(Iir(), 0x02);                 // and THRE was raised again
    EXPECT_EQ(Iir(), 0x01);                 // until IIR was read
    line::Flush(*line);
    EXPECT_EQ(line::LoopbackTakeSent(*line), "x");
}

TEST_F(UartModel, StalledLineKeepsThreClear) {
    line::LoopbackStall(*line, true);
    for (std::size_t i = 0; i < line::OutputCapacity; ++i) pc::Out(B + 0, 'a');
    pc::Out(B + 0, 'b');
    EXPECT_EQ(pc::In(B + 5) & 0x60, 0x00);
    line::LoopbackStall(*line, false);
    pc::In(B + 7);
    EXPECT_EQ(pc::In(B + 5) & 0x60, 0x60);
    std::string sent = line::LoopbackTakeSent(*line);
    ASSERT_EQ(sent.size(), line::OutputCapacity + 1);
    EXPECT_EQ(sent.back(), 'b');
}

TEST_F(UartModel, ReceivedBytesWaitInTheLineInsteadOfOverrunning) {
    line::LoopbackInject(*line, "abc");
    std::string got;
    for (int i = 0; i < 3; ++i) {
        std::uint8_t lsr = pc::In(B + 5);
        EXPECT_EQ(lsr & 0x03, 0x01) << "data ready, no overrun";
        got.push_back(static_cast<char>(pc::In(B + 0)));
    }
    EXPECT_EQ(got, "abc");
    EXPECT_EQ(pc::In(B + 5) & 0x01, 0x00);
}

TEST_F(UartModel, TheLineHoldsItsBytesWhileRtsIsLow) {
    pc::Out(B + 4, 0x00);
    line::LoopbackInject(*line, "a");
    EXPECT_EQ(pc::In(B + 5) & 0x01, 0x00) << "nothing arrives while RTS is low";
    pc::Out(B + 4, 0x02);
    EXPECT_EQ(pc::In(B + 5) & 0x01, 0x01);
    EXPECT_EQ(pc::In(B + 0), 'a');
    pc::Out(B + 4, 0x00);
    line->ignoresRts = true;  // a far end without flow control sends regardless
    line::LoopbackInject(*line, "b");
    EXPECT_EQ(pc::In(B + 0), 'b');
}

TEST_F(UartModel, DivisorLatchIsReachedWithDlabAndTheLineGetsSpeedAndFormat) {
    pc::Out(B + 1, 0x05);
    pc::Out(B + 3, 0x80 | 0x1A);  // DLAB, 7 data bits, even parity
    pc::Out(B + 0, 12);
    pc::Out(B + 1, 0);
    EXPECT_EQ(pc::In(B + 0), 12);
    pc::Out(B + 3, 0x1A);
    EXPECT_EQ(pc::In(B + 1), 0x05) << "IER is back once DLAB is clear";
    EXPECT_EQ(line->speed, 9600u);
    EXPECT_EQ(line->format, 0x1A);
    pc::Out(B + 7, 0x5A);
    EXPECT_EQ(pc::In(B + 7), 0x5A);
}

TEST_F(UartModel, ModemStatusDeltaBitsFollowTheLine) {
    pc::In(B + 6);
    line::LoopbackSetModem(*line, {true, true, true, true});  // ring starts
    EXPECT_EQ(pc::In(B + 6), 0xF0);  // no delta for the leading edge of ring
    line::LoopbackSetModem(*line, {false, false, true, false});
    EXPECT_EQ(pc::In(B + 6), 0x20 | 0x08 | 0x04 | 0x01);  // DSR; delta DCD, trailing ring, delta CTS
    EXPECT_EQ(pc::In(B + 6), 0x20);
    signals::RaiseHangup();
    line::LoopbackSetCarrier(*line, true);
    EXPECT_EQ(pc::In(B + 6) & 0x80, 0x00) << "SIGHUP means no carrier";
}

TEST_F(UartModel, ModemControlReachesTheLine) {
    pc::Out(B + 4, 0x0B);
    EXPECT_TRUE(line->dtr);
    EXPECT_TRUE(line->rts);
    pc::Out(B + 4, 0x08);
    EXPECT_FALSE(line->dtr);
    EXPECT_EQ(pc::In(B + 4), 0x08);
}

TEST_F(UartModel, Out2GatesTheInterruptLine) {
    pc::Out(B + 1, 0x02);
    EXPECT_EQ(Iir(), 0x02);
    pc::Out(B + 1, 0x00);
    pc::Out(B + 1, 0x02);  // pending again
    EXPECT_EQ(pc::PicRequests(0) & 0x10, 0x00) << "no OUT2, no request";
    pc::Out(B + 4, 0x08);
    EXPECT_EQ(pc::PicRequests(0) & 0x10, 0x10);
    Iir();  // reading IIR clears THRE, the line drops and the request is withdrawn
    EXPECT_EQ(pc::PicRequests(0) & 0x10, 0x00);
}

TEST_F(UartModel, FifoBitsOfALeftOver16550ShowInIir) {
    pc::ComUart(1).fifoBitsInIir = true;
    EXPECT_EQ(Iir(), 0xC1);
}

TEST_F(UartModel, PortsWithoutADeviceReadFF) {
    EXPECT_EQ(pc::In(0x300), 0xFF);
    EXPECT_EQ(pc::In(0x2F8 + 5), 0x60) << "COM2's chip is there, with no cable";
}

}  // namespace
