// The internal UART driver against the chip and controller it programs.
#include <gtest/gtest.h>

#include "platform/pc/interrupts.h"
#include "platform/pc/pic.h"
#include "serial_fixture.h"
#include "support/host_words.h"

namespace {

using UartDriverTest = SerialTest;

struct SpeedCase {
    std::int32_t speed;
    std::uint16_t divisor;
    std::uint32_t hostSpeed;
};

TEST_F(UartDriverTest, SpeedGivesTheDivisorClampedTo300Through115200) {
    const SpeedCase cases[] = {{0, 384, 300},        {110, 384, 300},    {300, 384, 300},     {2400, 48, 2400},
                               {9600, 12, 9600},     {38400, 3, 38400},  {57600, 2, 57600},   {115200, 1, 115200},
                               {230400, 1, 115200},  {14400, 8, 14400},  {28800, 4, 28800},   {16000, 7, 16457}};
    ASSERT_TRUE(UartOpen(1, 64, 64));
    for (const SpeedCase& c : cases) {
        UartSetLine(1, c.speed, 8, 'N', 1);
        const pc::Uart8250& chip = pc::ComUart(1);
        EXPECT_EQ(chip.dll | chip.dlm << 8, c.divisor) << c.speed;
        EXPECT_EQ(chip.lcr, 0x03) << "DLAB is clear again";
        EXPECT_EQ(com1->speed, c.hostSpeed) << c.speed;
    }
}

struct FormatCase {
    std::uint8_t dataBits;
    char parity;
    std::uint8_t stopBits;
    std::uint8_t lcr;
};

TEST_F(UartDriverTest, LineControlFromDataBitsParityLetterAndStopBits) {
    const FormatCase cases[] = {{8, 'N', 1, 0x03}, {8, 'e', 1, 0x1B}, {9, 'N', 1, 0x03}, {7, 'E', 2, 0x1E},
                                {5, 'o', 1, 0x08}, {6, 'M', 1, 0x29}, {8, 's', 1, 0x3B}, {8, 'x', 3, 0x03}};
    ASSERT_TRUE(UartOpen(1, 64, 64));
    for (const FormatCase& c : cases) {
        UartSetLine(1, 9600, c.dataBits, c.parity, c.stopBits);
        EXPECT_EQ(pc::ComUart(1).lcr, c.lcr) << int(c.dataBits) << c.parity << int(c.stopBits);
        EXPECT_EQ(com1->format, c.lcr);
    }
}

TEST_F(UartDriverTest, OpenProgramsChipControllerAndVector) {
    pc::FarPointer before = pc::GetVector(0x0C);
    ASSERT_TRUE(UartOpen(1, 64, 64));
    const pc::Uart8250& chip = pc::ComUart(1);
    EXPECT_EQ(chip.ier, 0x0D);
    EXPECT_EQ(chip.mcr, 0x0B);
    EXPECT_EQ(pc::PicMask(0) & 0x10, 0x00);
    EXPECT_EQ(pc::GetVector(0x0C), pc::CodeAddress(&UartInterruptHandler));
    EXPECT_EQ(UartDriver.SavedVectors[4], before);
    EXPECT_FALSE(UartDriver.SlaveIrq);
    UartSetLine(1, 2400, 8, 'N', 1);
    EXPECT_EQ(UartDriver.Ports[1].Status, RxEmpty | TxEmpty);
}

TEST_F(UartDriverTest, ANearlyFullReceiveBufferHoldsTheCallerBackWithRts) {
    constexpr std::uint16_t S = 64;
    ASSERT_TRUE(UartOpen(1, S, 16));
    UartSetLine(1, 9600, 8, 'N', 1);
    std::string typed;
    for (int i = 0; i < 1000; ++i) typed += static_cast<char>('a' + i % 26);
    line::LoopbackInject(*com1, typed);
    Settle();
    EXPECT_GT(UartCount(1, 'I'), 0) << "RTS dropped before the buffer was full";
    EXPECT_LE(UartCount(1, 'I'), S / 4);
    EXPECT_EQ(pc::ComUart(1).mcr, 0x09) << "DTR and OUT2 stay on";
    EXPECT_FALSE(com1->rts);
    std::string got;
    for (int i = 0; i < S / 4; ++i) got += static_cast<char>(UartRead(1));
    EXPECT_FALSE(com1->rts) << "still held until the buffer is half empty";
    // The rest arrives as the program reads: at each access with interrupts enabled.
    for (int round = 0; round < 100 && got.size() < typed.size(); ++round) {
        got += ReadAll(1);
        Settle();
    }
    EXPECT_EQ(got, typed) << "nothing is lost";
    EXPECT_EQ(pc::ComUart(1).mcr, 0x0B);
}

TEST_F(UartDriverTest, ReceiveBufferAtCapacityDropsTheNextByte) {
    constexpr std::uint16_t S = 8;
    ASSERT_TRUE(UartOpen(1, S, 16));
    UartSetLine(1, 9600, 8, 'N', 1);
    EXPECT_EQ(UartCount(1, 'I'), S);
    com1->ignoresRts = true;  // a caller's side without flow control
    line::LoopbackInject(*com1, "ABCDEFGHX");
    Settle();
    EXPECT_EQ(UartCount(1, 'i'), 0);
    EXPECT_NE(UartDriver.Ports[1].Status & RxFull, 0);
    EXPECT_EQ(UartRead(1), 'A');
    EXPECT_EQ(UartDriver.Ports[1].Status & RxFull, 0);
    EXPECT_EQ(UartCount(1, 'I'), 1);
    EXPECT_EQ(ReadAll(1), "BCDEFGH");
    std::uint8_t status = UartDriver.Ports[1].Status;
    EXPECT_EQ(UartRead(1), 0);
    EXPECT_EQ(UartDriver.Ports[1].Status, status);
    EXPECT_EQ(UartCount(1, 'I'), S);
    EXPECT_EQ(UartCount(1, 'Z'), 0);
}

TEST_F(UartDriverTest, RingWrapsAcrossManyBytes) {
    ASSERT_TRUE(UartOpen(1, 5, 3));
    UartSetLine(1, 9600, 8, 'N', 1);
    std::string got;
    for (char c = 'a'; c <= 'z'; ++c) {
        line::LoopbackInject(*com1, std::string(1, c));
        UartWrite(1, static_cast<std::uint8_t>(c));
        Settle();
        got += ReadAll(1);
    }
    EXPECT_EQ(got, "abcdefghijklmnopqrstuvwxyz");
    EXPECT_EQ(line::LoopbackTakeSent(*com1), "abcdefghijklmnopqrstuvwxyz");
}

int servicesLeft = 0;
void UnstallLater(line::Line& l) {
    if (servicesLeft > 0 && --servicesLeft == 0) line::LoopbackStall(l, false);
}

TEST_F(UartDriverTest, StalledLineFillsTheRingAndWritesWaitUntilItMoves) {
    constexpr std::uint16_t Out = 16;
    ASSERT_TRUE(UartOpen(1, 16, Out));
    UartSetLine(1, 9600, 8, 'N', 1);
    line::LoopbackStall(*com1, true);
    std::string text;
    for (std::size_t i = 0; i < line::OutputCapacity + 1 + Out; ++i) text.push_back(static_cast<char>('a' + i % 26));
    for (char c : text) UartWrite(1, static_cast<std::uint8_t>(c));
    EXPECT_NE(UartDriver.Ports[1].Status & TxFull, 0);
    EXPECT_EQ(UartCount(1, 'O'), Out);
    EXPECT_TRUE(UartTxBusy(1));

    servicesLeft = 1;  // the caller reads again once the wait services the line
    com1->onService = &UnstallLater;
    UartWrite(1, '!');  // waits for room
    EXPECT_EQ(servicesLeft, 0);
    UartFlush(1);
    line::Flush(*com1);
    EXPECT_EQ(line::LoopbackTakeSent(*com1), text + "!");
    EXPECT_EQ(UartDriver.Ports[1].Status & (TxEmpty | TxFull), TxEmpty);
    EXPECT_EQ(pc::ComUart(1).ier & 0x02, 0) << "the handler switched the transmitter interrupt off";
}

std::span<const std::uint8_t> Bytes(std::string_view text) {
    return std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

TEST_F(UartDriverTest, ABlockGoesToTheChipForAsLongAsItTakesItAndTheRestStaysTheCallers) {
    ASSERT_TRUE(UartOpen(1, 16, 16));
    UartSetLine(1, 9600, 8, 'N', 1);
    std::string text;  // more than the ring holds: the handler passes byte after byte on
    for (int i = 0; i < 100; ++i) text.push_back(static_cast<char>('a' + i % 26));
    EXPECT_EQ(UartWriteBlock(1, Bytes(text)), 16u) << "at most the ring at a time";
    EXPECT_EQ(UartWriteBlock(1, Bytes(text).subspan(16)), 16u);
    pc::ServiceLines();
    EXPECT_EQ(line::LoopbackTakeSent(*com1), text.substr(0, 32));
    EXPECT_EQ(UartDriver.Ports[1].Status & (TxEmpty | TxFull), TxEmpty);
    EXPECT_EQ(pc::ComUart(1).ier & 0x02, 0) << "the handler switched the transmitter interrupt off";

    // A caller who stopped reading: the line fills, the chip keeps one byte, the rest come back.
    line::LoopbackStall(*com1, true);
    std::string screen;
    for (std::size_t i = 0; i < line::OutputCapacity + 100; ++i) screen.push_back(static_cast<char>('A' + i % 26));
    std::size_t taken = 0;
    while (taken < screen.size()) {
        const std::size_t n = UartWriteBlock(1, Bytes(screen).subspan(taken));
        if (n == 0) break;
        taken += n;
    }
    EXPECT_EQ(taken, line::OutputCapacity + 1);
    EXPECT_TRUE(UartTxBusy(1));
    EXPECT_EQ(UartCount(1, 'O'), 0);
    EXPECT_EQ(UartDriver.Ports[1].Status & (TxEmpty | TxFull), TxEmpty);
    EXPECT_EQ(pc::ComUart(1).ier, 0x0D) << "as after UartWrite of the byte the chip holds";
    line::LoopbackStall(*com1, false);
    pc::ServiceLines();  // the line's bytes go, the chip's byte follows them into the line
    pc::ServiceLines();
    const std::string sent = line::LoopbackTakeSent(*com1);
    EXPECT_EQ(sent.size(), taken);
    EXPECT_TRUE(sent == screen.substr(0, taken));
    EXPECT_FALSE(UartTxBusy(1));

}

TEST_F(UartDriverTest, ABlockToAClosedPortIsDropped) {
    EXPECT_EQ(UartWriteBlock(1, Bytes("no")), 0u);
    ASSERT_TRUE(UartOpen(1, 16, 16));
    EXPECT_EQ(UartWriteBlock(1, Bytes("")), 0u);
    UartClose(1);
    EXPECT_EQ(UartWriteBlock(1, Bytes("no")), 0u);
    pc::ServiceLines();
    EXPECT_EQ(line::LoopbackTakeSent(*com1), "");
}

TEST_F(UartDriverTest, SharedIrqKeepsTheHandlerUntilTheLastPortCloses) {
    line::Line& com3 = pc::AssignLoopback(3, 0x3E8, 4);
    pc::FarPointer original = pc::GetVector(0x0C);
    pc::FarPointer handler = pc::CodeAddress(&UartInterruptHandler);
    ASSERT_TRUE(UartOpen(1, 16, 16));
    ASSERT_TRUE(UartOpen(3, 16, 16));
    UartSetLine(1, 9600, 8, 'N', 1);
    UartSetLine(3, 9600, 8, 'N', 1);
    EXPECT_EQ(UartDriver.SavedVectors[4], original);

    line::LoopbackInject(*com1, "one");
    line::LoopbackInject(com3, "three");
    Settle();
    EXPECT_EQ(ReadAll(1), "one");
    EXPECT_EQ(ReadAll(3), "three");

    UartClose(1);
    EXPECT_EQ(pc::GetVector(0x0C), handler);
    line::LoopbackInject(com3, "more");
    Settle();
    EXPECT_EQ(ReadAll(3), "more");
    UartClose(3);
    EXPECT_EQ(pc::GetVector(0x0C), original);

    ASSERT_TRUE(UartOpen(1, 16, 16));  // reopened: the vector from before is still the one kept
    UartClose(1);
    EXPECT_EQ(pc::GetVector(0x0C), original);
}

TEST_F(UartDriverTest, SlaveIrqIsUnmaskedOnBothControllersAndAcknowledgedOnBoth) {
    line::Line& com2 = pc::AssignLoopback(2, 0x2F8, 10);
    UartDriver.Ports[2].Irq = 10;
    ASSERT_TRUE(UartOpen(2, 16, 16));
    UartSetLine(2, 9600, 8, 'N', 1);
    EXPECT_TRUE(UartDriver.SlaveIrq);
    EXPECT_EQ(pc::PicMask(0) & 0x04, 0);
    EXPECT_EQ(pc::PicMask(1) & 0x04, 0);
    EXPECT_EQ(pc::GetVector(0x72), pc::CodeAddress(&UartInterruptHandler));
    line::LoopbackInject(com2, "slave");
    Settle();
    EXPECT_EQ(ReadAll(2), "slave");
    EXPECT_EQ(pc::PicInService(0), 0);
    EXPECT_EQ(pc::PicInService(1), 0);
}

TEST_F(UartDriverTest, CloseLeavesDtrRtsAndOut2OnAndPutsIerBack) {
    pc::Out(0x3F9, 0x00);
    ASSERT_TRUE(UartOpen(1, 16, 16));
    UartSetLine(1, 9600, 8, 'N', 1);
    UartClose(1);
    EXPECT_EQ(pc::ComUart(1).mcr, 0x0B);
    EXPECT_TRUE(com1->dtr);
    EXPECT_TRUE(com1->rts);
    EXPECT_EQ(pc::ComUart(1).ier, 0x00);
    EXPECT_TRUE(UartDriver.Ports[1].InBuf.empty());
    EXPECT_TRUE(UartCarrier(1)) << "the line tests still read the chip";
    UartWrite(1, 'x');
    EXPECT_EQ(UartRead(1), 0);
    Settle();
    EXPECT_EQ(line::LoopbackTakeSent(*com1), "");
}

TEST_F(UartDriverTest, OpenFailsOutsideOneToFourTwiceOrWithoutAHostLine) {
    EXPECT_FALSE(UartOpen(0, 16, 16));
    EXPECT_FALSE(UartOpen(5, 16, 16));
    ASSERT_TRUE(UartOpen(1, 16, 16));
    EXPECT_FALSE(UartOpen(1, 16, 16));

    pc::AssignLine(4, 0x2E8, 3, "/nonexistent/ttyX");
    pc::FarPointer before = pc::GetVector(0x0B);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(UartOpen(4, 16, 16));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "vexal: cannot open /nonexistent/ttyX for COM4: " + host_words::NoSuchPath() + "\n");
    EXPECT_FALSE(UartDriver.Ports[4].Open);
    EXPECT_EQ(pc::GetVector(0x0B), before);
}

TEST_F(UartDriverTest, LineTestsAnswerFalseOutsideOneToFour) {
    EXPECT_FALSE(UartCarrier(0));
    EXPECT_FALSE(UartCtsOff(5));
    EXPECT_FALSE(UartTxBusy(9));
    EXPECT_TRUE(UartCarrier(1));
    EXPECT_FALSE(UartCtsOff(1));
    line::LoopbackSetModem(*com1, {false, false, false, false});
    EXPECT_FALSE(UartCarrier(1));
    EXPECT_TRUE(UartCtsOff(1));
}

TEST_F(UartDriverTest, LeftOverFifoBitsAndLineErrorsDoNotStopReception) {
    pc::ComUart(1).fifoBitsInIir = true;
    ASSERT_TRUE(UartOpen(1, 16, 16));
    UartSetLine(1, 9600, 8, 'N', 1);
    line::LoopbackLineError(*com1, 0x10);  // a break comes with the first byte
    line::LoopbackInject(*com1, "fifo");
    UartWrite(1, '>');
    Settle();
    EXPECT_EQ(ReadAll(1), "fifo");
    EXPECT_EQ(line::LoopbackTakeSent(*com1), ">");
    EXPECT_EQ(pc::PicInService(0), 0);
}

TEST_F(UartDriverTest, SighupMeansNoCarrier) {
    ASSERT_TRUE(UartOpen(1, 16, 16));
    EXPECT_TRUE(UartCarrier(1));
    signals::RaiseHangup();
    EXPECT_FALSE(UartCarrier(1));
}

}  // namespace
