// The port layer over a FOSSIL driver: the register calls it makes, and the resident stand-in
// answering them over a loopback line.
#include <gtest/gtest.h>

#include <string>

#include "int14_calls.h"
#include "platform/pc/fossil.h"
#include "platform/pc/memory.h"
#include "serial/fossil_driver.h"
#include "serial_fixture.h"

namespace {

class FossilTest : public SerialTest {
protected:
    void SetUp() override {
        SerialTest::SetUp();
        pc::InstallFossil();
    }

    // PortUseFossil and PortOpen(1) as door start-up makes them, the log taken from here on.
    void UseAndOpen(std::int32_t speed = 38400) {
        pc::LogInterrupts(true);
        Text ident;
        PortUseFossil(ident);
        PortOpen(1);
        PortSetSpeed(speed);
    }
};

// --- The speed call ---

struct SpeedRow {
    std::int32_t speed;
    bool bnu;
    std::uint8_t al;
    bool signature;  // BX = CX = 69DCh
};

class FossilSpeed : public FossilTest, public ::testing::WithParamInterface<SpeedRow> {};

TEST_P(FossilSpeed, CodeInAlAndTheBnuSignature) {
    const SpeedRow row = GetParam();
    pc::SetVector(0x14, pc::FarPointer{});  // only the calls are looked at
    PortLayer.Driver = PortDriver::Fossil;
    PortLayer.FossilPort = 2;
    PortLayer.BnuFossil = row.bnu;
    pc::LogInterrupts(true);
    PortSetSpeed(row.speed);
    const std::uint16_t sig = row.signature ? 0x69DC : 0;
    EXPECT_EQ(Int14Calls(), (std::vector<Int14Call>{{row.al, sig, sig, 2}}));
}

INSTANTIATE_TEST_SUITE_P(Table, FossilSpeed,
                         ::testing::Values(
                             // The standard form; the three higher speeds borrow codes.
                             SpeedRow{115200, false, 0x83, false}, SpeedRow{76801, false, 0x83, false},
                             SpeedRow{76800, false, 0x63, false}, SpeedRow{57601, false, 0x63, false},
                             SpeedRow{57600, false, 0x43, false}, SpeedRow{38401, false, 0x43, false},
                             SpeedRow{38400, false, 0x23, false}, SpeedRow{19201, false, 0x23, false},
                             SpeedRow{19200, false, 0x03, false}, SpeedRow{14400, false, 0x03, false},
                             SpeedRow{9601, false, 0x03, false}, SpeedRow{9600, false, 0xE3, false},
                             SpeedRow{7200, false, 0x03, false}, SpeedRow{4800, false, 0xC3, false},
                             SpeedRow{2400, false, 0xA3, false}, SpeedRow{1200, false, 0x83, false},
                             SpeedRow{600, false, 0x63, false}, SpeedRow{300, false, 0x43, false},
                             SpeedRow{110, false, 0x03, false}, SpeedRow{0, false, 0x03, false},
                             SpeedRow{-300, false, 0x03, false},
                             // The BNU form above 38400; the standard table below.
                             SpeedRow{115200, true, 0x83, true}, SpeedRow{57601, true, 0x83, true},
                             SpeedRow{57600, true, 0x63, true}, SpeedRow{38401, true, 0x63, true},
                             SpeedRow{38400, true, 0x23, false}, SpeedRow{14400, true, 0x03, false},
                             SpeedRow{9600, true, 0xE3, false}, SpeedRow{7200, true, 0x03, false},
                             SpeedRow{300, true, 0x43, false}, SpeedRow{110, true, 0x03, false}));

TEST_F(FossilTest, StandInSetsTheLineFromTheCode) {
    UseAndOpen(9600);
    EXPECT_EQ(com1->speed, 9600u);
    EXPECT_EQ(com1->format, 0x03);
    PortSetSpeed(57600);  // 43h, also the code of 300: the line keeps its speed, as when locked
    EXPECT_EQ(com1->speed, 9600u);
    PortSetSpeed(2400);
    EXPECT_EQ(com1->speed, 2400u);

    pc::Reset();
    events::Reset();
    com1 = &pc::AssignLoopback(1, 0x3F8, 4);
    pc::FossilSettings.Bnu = true;
    pc::InstallFossil();
    UseAndOpen(57600);
    ASSERT_TRUE(PortLayer.BnuFossil);
    EXPECT_EQ(com1->speed, 57600u);
    PortSetSpeed(115200);
    EXPECT_EQ(com1->speed, 115200u);
}

// --- Open and close ---

TEST_F(FossilTest, OpenAndCloseRegisterSequence) {
    UseAndOpen(38400);
    ASSERT_TRUE(PortLayer.PortOpenOk);
    PortFlush();
    PortClose(1);
    const std::vector<Int14Call> calls = Int14Calls();
    ASSERT_EQ(calls.size(), 6u);
    EXPECT_EQ(calls[0], (Int14Call{0x1B00, 0, 19, 0})) << "driver information";
    EXPECT_EQ(calls[1], (Int14Call{0x0500, 0, 0, 0})) << "deinitialise";
    EXPECT_EQ(calls[2], (Int14Call{0x0400, 0, 0, 0})) << "initialise with BX = 0";
    EXPECT_EQ(calls[3], (Int14Call{0x0023, 0, 0, 0})) << "38400";
    EXPECT_EQ(calls[4], (Int14Call{0x0800, 0, 0, 0})) << "flush";
    EXPECT_EQ(calls[5], (Int14Call{0x0500, 0, 0, 0})) << "deinitialise";
    const pc::InterruptCall& info = pc::InterruptLog().front();
    EXPECT_FALSE((pc::FarPointer{info.in.ES, info.in.DI}).null()) << "ES:DI is the program's block";
}

TEST_F(FossilTest, ExtendedFossilPurgesAndLeavesTheDriverInitialised) {
    CallerInfo.ExtendedFossil = true;
    UseAndOpen(38400);
    EXPECT_TRUE(PortLayer.PortOpenOk);
    EXPECT_EQ(Int14Functions(), (std::vector<int>{0x1B, 0x09, 0x0A})) << "no initialise, no speed";
    // The line the BBS initialised carries the caller.
    line::LoopbackInject(*com1, "k");
    ASSERT_TRUE(PortCharWaiting());
    std::uint8_t ch = 0;
    PortReceive(ch);
    EXPECT_EQ(ch, 'k');
    PortSend('r');
    PortFlush();
    EXPECT_EQ(line::LoopbackTakeSent(*com1), "r");
}

TEST_F(FossilTest, InitialiseAnswersTheSignatureAndRaisesDtr) {
    pc::Registers r;
    r.AX = 0x0400;
    pc::Intr(0x14, r);
    EXPECT_EQ(r.AX, 0x1954);
    EXPECT_EQ(r.BL(), 0x1B);
    EXPECT_TRUE(com1->dtr);
    EXPECT_TRUE(com1->rts);
}

TEST_F(FossilTest, InitialiseFailsWithoutAHostLine) {
    pc::AssignLine(2, 0x2F8, 3, "/nonexistent/vexal-tty");
    Text ident;
    PortUseFossil(ident);
    PortOpen(2);
    EXPECT_FALSE(PortLayer.PortOpenOk);
    PortOpen(5);  // DX = 4: no such port
    EXPECT_FALSE(PortLayer.PortOpenOk);
    PortOpen(1);
    EXPECT_TRUE(PortLayer.PortOpenOk);
}

TEST_F(FossilTest, NoDriverLoaded) {
    pc::Reset();
    events::Reset();
    com1 = &pc::AssignLoopback(1, 0x3F8, 4);
    pc::FossilSettings.Loaded = false;
    pc::InstallFossil();
    EXPECT_TRUE(pc::GetVector(0x14).null());
    Text ident("old");
    PortUseFossil(ident);
    EXPECT_EQ(ident, "");
    PortOpen(1);
    EXPECT_FALSE(PortLayer.PortOpenOk);
}

// --- Identification ---

TEST_F(FossilTest, StandInsIdentifyThemselves) {
    Text ident;
    PortUseFossil(ident);
    EXPECT_EQ(ident, pc::FossilIdent);
    EXPECT_FALSE(PortLayer.BnuFossil);

    pc::Reset();
    pc::FossilSettings.Bnu = true;
    pc::InstallFossil();
    PortLayerInit();
    PortUseFossil(ident);
    EXPECT_EQ(ident, pc::FossilBnuIdent);
    EXPECT_TRUE(PortLayer.BnuFossil);
}

// A driver whose information block points at a text of the test's choosing.
std::string fakeIdent;
pc::FarPointer fakeIdentAt;

void FakeInfoDriver(pc::Registers& r) {
    if (r.AH() != 0x1B) return;
    const pc::FarPointer block{r.ES, r.DI};
    pc::PokeWord(block, 19);
    pc::PokeFar(pc::Advance(block, 4), fakeIdentAt);
    pc::PokeWord(pc::Advance(block, 8), 1000);
    pc::PokeWord(pc::Advance(block, 10), 990);
    pc::PokeWord(pc::Advance(block, 12), 2000);
    pc::PokeWord(pc::Advance(block, 14), 1500);
}

struct IdentRow {
    std::string driverText;
    std::string ident;
    bool bnu;
};

class FossilIdentText : public FossilTest, public ::testing::WithParamInterface<IdentRow> {};

TEST_P(FossilIdentText, CopiedUpToTheZeroAndAtMost62Bytes) {
    const IdentRow& row = GetParam();
    fakeIdentAt = pc::ReserveResident(200);
    pc::PokeZeroTerminated(fakeIdentAt, row.driverText);
    pc::SetVector(0x14, pc::CodeAddress(&FakeInfoDriver));
    Text ident;
    PortUseFossil(ident);
    EXPECT_EQ(ident.str(), row.ident);
    EXPECT_EQ(PortLayer.BnuFossil, row.bnu);
    std::uint16_t inSize = 0, inFree = 0, outSize = 0, outFree = 0;
    PortDriverInfo(inSize, inFree, outSize, outFree, ident);
    EXPECT_EQ(inSize, 1000);
    EXPECT_EQ(inFree, 990);
    EXPECT_EQ(outSize, 2000);
    EXPECT_EQ(outFree, 1500);
}

const std::string Long70 = "0123456789ABCDEFGHIJ0123456789abcdefghij0123456789KLMNOPQRST0123456789";

INSTANTIATE_TEST_SUITE_P(Texts, FossilIdentText,
                         ::testing::Values(IdentRow{"ABC", "ABC", false}, IdentRow{"", "", false},
                                           IdentRow{Long70, Long70.substr(0, 62), false},
                                           IdentRow{"Some bnu FOSSIL", "Some bnu FOSSIL", true},
                                           IdentRow{"bNu", "bNu", true}, IdentRow{"B N U", "B N U", false},
                                           IdentRow{Long70.substr(0, 61) + "BNU", Long70.substr(0, 61) + "B",
                                                    false}));

TEST_F(FossilTest, InformationBlockNeverRunsPastTheCountGiven) {
    pc::StackBuffer block(19);
    pc::Registers r;
    r.AX = 0x1B00;
    r.CX = 6;
    r.ES = block.address().segment;
    r.DI = block.address().offset;
    pc::Intr(0x14, r);
    EXPECT_EQ(r.AX, 6);
    EXPECT_EQ(pc::PeekWord(block.address()), 19) << "its size";
    for (std::uint16_t i = 6; i < 19; ++i) EXPECT_EQ(pc::PeekByte(pc::Advance(block.address(), i)), 0) << i;
}

// --- Bytes through the stand-in ---

TEST_F(FossilTest, CallerBytesInAndOutAndCarrier) {
    UseAndOpen();
    ASSERT_TRUE(PortLayer.PortOpenOk);
    EXPECT_FALSE(PortCharWaiting());
    std::uint8_t ch = 9;
    PortReceive(ch);
    EXPECT_EQ(ch, 0) << "nothing waiting";

    line::LoopbackInject(*com1, "hi");
    pc::ServiceLines();  // with interrupts on: a UART still on the cable would take a byte here
    ASSERT_TRUE(PortCharWaiting());
    PortReceive(ch);
    EXPECT_EQ(ch, 'h');
    PortReceive(ch);
    EXPECT_EQ(ch, 'i');
    EXPECT_FALSE(PortCharWaiting());

    for (char c : std::string("Hello\r\n")) PortSend(static_cast<std::uint8_t>(c));
    std::uint16_t inSize = 0, inFree = 0, outSize = 0, outFree = 0;
    Text ident;
    PortDriverInfo(inSize, inFree, outSize, outFree, ident);
    EXPECT_EQ(inSize, line::InputCapacity);
    EXPECT_EQ(inFree, line::InputCapacity);
    EXPECT_EQ(outSize, line::OutputCapacity);
    EXPECT_LE(outFree, line::OutputCapacity);
    EXPECT_EQ(ident, pc::FossilIdent);
    PortFlush();
    EXPECT_EQ(line::LoopbackTakeSent(*com1), "Hello\r\n");

    pc::Registers status;
    status.AX = 0x0300;
    pc::Intr(0x14, status);
    EXPECT_EQ(status.AL() & 0x88, 0x88) << "carrier, and bit 3 that is always set";
    EXPECT_EQ(status.AH() & 0x60, 0x60) << "room, and everything handed on";
    EXPECT_TRUE(PortCarrier());
    line::LoopbackSetCarrier(*com1, false);
    EXPECT_FALSE(PortCarrier());
}

TEST_F(FossilTest, ANearlyFullReceiveBufferHoldsTheCallerBackWithRts) {
    UseAndOpen();
    const std::string typed(line::InputCapacity, 'k');
    line::LoopbackInject(*com1, typed);
    EXPECT_TRUE(PortCharWaiting());
    EXPECT_FALSE(com1->rts) << "a full buffer holds the caller back: the host is not read";
    std::string got;
    std::uint8_t ch = 0;
    while (got.size() < line::InputCapacity / 2) {
        PortReceive(ch);
        got += static_cast<char>(ch);
    }
    EXPECT_FALSE(com1->rts) << "still held while more than a quarter is left";
    while (PortCharWaiting()) {
        PortReceive(ch);
        got += static_cast<char>(ch);
    }
    EXPECT_TRUE(com1->rts);
    EXPECT_EQ(got, typed);
}

// Once the line is full, the caller's side takes bytes again at the second service of the line.
int servicesUntilRoom = 0;
void MakeRoomLater(line::Line& l) {
    if (line::HasRoom(l) || servicesUntilRoom == 0) return;
    if (--servicesUntilRoom == 0) line::LoopbackStall(l, false);
}

TEST_F(FossilTest, TransmitWaitsForRoomWhileTheLineIsServiced) {
    UseAndOpen();
    line::LoopbackStall(*com1, true);
    servicesUntilRoom = 2;
    com1->onService = &MakeRoomLater;
    std::string screen;
    for (std::size_t i = 0; i < line::OutputCapacity + 500; ++i) screen.push_back(static_cast<char>('a' + i % 26));
    for (char c : screen) PortSend(static_cast<std::uint8_t>(c));
    EXPECT_EQ(servicesUntilRoom, 0) << "it waited for the line";
    PortFlush();
    EXPECT_EQ(line::LoopbackTakeSent(*com1), screen);
}

TEST_F(FossilTest, TransmitOnAFullLineGivesUpWhenCarrierGoes) {
    UseAndOpen();
    line::LoopbackStall(*com1, true);
    for (std::size_t i = 0; i < line::OutputCapacity; ++i) PortSend('x');
    line::LoopbackSetCarrier(*com1, false);
    PortSend('y');  // returns: dropped
    PortFlush();    // returns too
    EXPECT_EQ(line::OutputHeld(*com1), line::OutputCapacity);
}

}  // namespace
