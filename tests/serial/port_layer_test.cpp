// The port layer's forwarding over the internal driver on a loopback (the FOSSIL and DigiBoard
// drivers have tests of their own).
#include <gtest/gtest.h>

#include "serial_fixture.h"

namespace {

using PortLayerTest = SerialTest;

int servicesLeft = 0;
void DropCarrierLater(line::Line& l) {
    if (servicesLeft > 0 && --servicesLeft == 0) line::LoopbackSetCarrier(l, false);
}

void OpenInternal(std::uint8_t port, std::int32_t speed) {
    PortUseInternal();
    PortOpen(port);
    PortSetSpeed(speed);
}

TEST_F(PortLayerTest, StartsWithTheInternalDriverAndTheStandardTable) {
    EXPECT_EQ(PortLayer.Driver, PortDriver::InternalUart);
    EXPECT_EQ(PortLayer.UartPort, 1);
    EXPECT_EQ(PortLayer.UartInSize, 2048);
    EXPECT_EQ(PortLayer.UartOutSize, 2048);
    EXPECT_FALSE(PortLayer.PortOpenOk);
    PortTable t;
    PortGetDefaultTable(t);
    EXPECT_EQ(t.Base, (std::array<std::uint16_t, 4>{0x3F8, 0x2F8, 0x3E8, 0x2E8}));
    EXPECT_EQ(t.Irq, (std::array<std::uint8_t, 4>{4, 3, 4, 3}));
    PortTable changed = t;
    changed.Base[1] = 0x2E8;
    PortSetTable(changed);
    PortGetDefaultTable(t);
    EXPECT_EQ(t.Base[1], 0x2F8) << "the defaults, never the current table";
    EXPECT_EQ(UartDriver.Ports[2].Base, 0x2E8);
}

TEST_F(PortLayerTest, CallerBytesInAndOut) {
    OpenInternal(1, 38400);
    ASSERT_TRUE(PortLayer.PortOpenOk);
    EXPECT_EQ(pc::ComUart(1).dll, 3);
    EXPECT_EQ(pc::ComUart(1).lcr, 0x03);
    EXPECT_FALSE(PortCharWaiting());
    std::uint8_t ch = 99;
    PortReceive(ch);
    EXPECT_EQ(ch, 0);

    line::LoopbackInject(*com1, "ok");
    pc::ServiceLines();
    ASSERT_TRUE(PortCharWaiting());
    PortReceive(ch);
    EXPECT_EQ(ch, 'o');
    PortReceive(ch);
    EXPECT_EQ(ch, 'k');
    EXPECT_FALSE(PortCharWaiting());

    for (char c : std::string("Hello\r\n")) PortSend(static_cast<std::uint8_t>(c));
    PortFlush();
    pc::ServiceLines();
    EXPECT_EQ(line::LoopbackTakeSent(*com1), "Hello\r\n");

    std::uint16_t inSize = 0, inFree = 0, outSize = 0, outCount = 9;
    Text ident("kept");
    PortDriverInfo(inSize, inFree, outSize, outCount, ident);
    EXPECT_EQ(inSize, 2048);
    EXPECT_EQ(inFree, 2048);
    EXPECT_EQ(outSize, 2048);
    EXPECT_EQ(outCount, 0);
    EXPECT_EQ(ident, "kept");
}

void SendByteByByte(std::string_view text) {
    for (char c : text) PortSend(static_cast<std::uint8_t>(c));
}

TEST_F(PortLayerTest, ScreenfulGoesOutWholeAndInOrder) {
    OpenInternal(1, 115200);
    std::string screen;
    for (int i = 0; i < 20000; ++i) screen.push_back(static_cast<char>(i % 251));
    for (const auto send : {&SendByteByByte, &PortSendBlock}) {
        send(screen);
        PortFlush();
        pc::ServiceLines();
        EXPECT_EQ(line::LoopbackTakeSent(*com1), screen);
    }
}

int unstallAfter = 0;
void UnstallLater(line::Line& l) {
    if (unstallAfter > 0 && --unstallAfter == 0) line::LoopbackStall(l, false);
}

// As byte by byte, a caller who stopped reading holds the program in the send, each byte waiting
// for the holding register; what it leaves in the driver is what byte by byte would leave.
TEST_F(PortLayerTest, ABlockToAStalledCallerWaitsAsByteByByteDoes) {
    std::string screen;  // more than the line holds
    for (std::size_t i = 0; i < line::OutputCapacity + 3000; ++i) screen.push_back(static_cast<char>('a' + i % 26));
    for (const auto send : {&SendByteByByte, &PortSendBlock}) {
        OpenInternal(1, 115200);
        line::LoopbackStall(*com1, true);
        unstallAfter = 5;
        com1->onService = &UnstallLater;
        send(screen);
        EXPECT_EQ(unstallAfter, 0) << "it waited for the caller";
        PortFlush();
        pc::ServiceLines();
        EXPECT_TRUE(line::LoopbackTakeSent(*com1) == screen);

        line::LoopbackStall(*com1, true);
        servicesLeft = 5;
        com1->onService = &DropCarrierLater;
        send(screen);
        EXPECT_EQ(servicesLeft, 0);
        EXPECT_FALSE(PortCarrier());
        EXPECT_EQ(UartCount(1, 'O'), 0);
        EXPECT_EQ(pc::ComUart(1).ier, 0x0D);
        line::LoopbackStall(*com1, false);
        pc::ServiceLines();
        pc::ServiceLines();
        const std::string sent = line::LoopbackTakeSent(*com1);
        EXPECT_EQ(sent.size(), line::OutputCapacity + 1) << "what waited when carrier went is dropped";
        EXPECT_TRUE(sent == screen.substr(0, sent.size()));
        UartCloseAll();
        com1 = &pc::AssignLoopback(1, 0x3F8, 4);
    }
}

TEST_F(PortLayerTest, OpenClosesEveryOtherInternalPortFirst) {
    pc::AssignLoopback(3, 0x3E8, 4);
    ASSERT_TRUE(UartOpen(3, 16, 16));
    OpenInternal(1, 9600);
    EXPECT_TRUE(PortLayer.PortOpenOk);
    EXPECT_FALSE(UartDriver.Ports[3].Open);
    EXPECT_TRUE(UartDriver.Ports[1].Open);
}

TEST_F(PortLayerTest, PortOutsideOneToFourFailsToOpen) {
    PortUseInternal();
    PortOpen(5);
    EXPECT_FALSE(PortLayer.PortOpenOk);
    PortOpen(0);
    EXPECT_FALSE(PortLayer.PortOpenOk);
}

TEST_F(PortLayerTest, SendStalledByClearToSendEndsWhenCarrierDrops) {
    OpenInternal(1, 9600);
    line::LoopbackSetCts(*com1, false);
    servicesLeft = 200;
    com1->onService = &DropCarrierLater;
    PortSend('x');
    EXPECT_EQ(servicesLeft, 0) << "it waited for clear-to-send while carrier lasted";
    EXPECT_EQ(UartCount(1, 'O'), 0) << "the byte was dropped";
    pc::ServiceLines();
    EXPECT_EQ(line::LoopbackTakeSent(*com1), "");
    EXPECT_FALSE(PortCarrier());
    PortSend('y');  // no carrier: dropped without waiting
    EXPECT_EQ(UartCount(1, 'O'), 0);
}

TEST_F(PortLayerTest, SendWaitsForClearToSendAndThenSends) {
    OpenInternal(1, 9600);
    line::LoopbackSetCts(*com1, false);
    servicesLeft = 50;
    com1->onService = [](line::Line& l) {
        if (servicesLeft > 0 && --servicesLeft == 0) line::LoopbackSetCts(l, true);
    };
    PortSend('z');
    PortFlush();
    pc::ServiceLines();
    EXPECT_EQ(line::LoopbackTakeSent(*com1), "z");
}

TEST_F(PortLayerTest, AfterCloseBytesAreDroppedAndCarrierIsStillRead) {
    OpenInternal(1, 9600);
    PortFlush();
    PortClose(1);
    EXPECT_TRUE(PortCarrier());
    PortSend('n');
    PortSendBlock("no");
    pc::ServiceLines();
    EXPECT_EQ(line::LoopbackTakeSent(*com1), "");
}

}  // namespace
