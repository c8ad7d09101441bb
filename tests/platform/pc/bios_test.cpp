// The BIOS and DOS stand-ins as the program calls them.
#include <gtest/gtest.h>

#include "platform/clock/event_wait.h"
#include "platform/clock/systime.h"
#include "platform/pc/bios.h"
#include "platform/pc/bus.h"
#include "platform/screen/crt.h"

namespace {

void Marker(pc::Registers&) {}

class Bios : public ::testing::Test {
protected:
    void SetUp() override {
        systime::UseFakeClock({12, 0, 0, 0});
        pc::Reset();
        crt::Reset();
    }
    void TearDown() override { pc::Reset(); }
    static pc::Registers Call(std::uint8_t n, std::uint16_t ax, std::uint16_t bx = 0, std::uint16_t cx = 0,
                              std::uint16_t dx = 0) {
        pc::Registers r;
        r.AX = ax;
        r.BX = bx;
        r.CX = cx;
        r.DX = dx;
        pc::Intr(n, r);
        return r;
    }
};

TEST_F(Bios, DosSetsAndGetsVectors) {
    pc::FarPointer marker = pc::CodeAddress(&Marker);
    pc::Registers r;
    r.AX = 0x2560;
    r.DS = marker.segment;
    r.DX = marker.offset;
    pc::Intr(0x21, r);
    pc::Registers q = Call(0x21, 0x3560);
    EXPECT_EQ((pc::FarPointer{q.ES, q.BX}), marker);
    EXPECT_EQ(pc::HandlerAt(marker), &Marker);
}

TEST_F(Bios, VideoBiosAnswersAsAVgaInColour) {
    Call(0x10, 0x0100, 0, 0x2000);
    EXPECT_FALSE(crt::CursorVisible());
    Call(0x10, 0x0100, 0, 0x0E0F);
    EXPECT_EQ(crt::CursorStartLine(), 14);
    EXPECT_EQ(crt::CursorEndLine(), 15);
    pc::Registers ega = Call(0x10, 0x1200, 0x0010);
    EXPECT_NE(ega.BX, 0x0010);
    EXPECT_EQ(ega.BH(), 0);
    EXPECT_EQ(Call(0x10, 0x1130).CX, 16);
    EXPECT_EQ(Call(0x11, 0).AX & 0x30, 0x20);  // 80x25 colour
}

TEST_F(Bios, ReplacedAnswersPlayAnotherAdapter) {
    pc::Answers.EgaBios = false;
    pc::Answers.Equipment = 0x0030;
    EXPECT_EQ(Call(0x10, 0x1200, 0x0010).BX, 0x0010);
    EXPECT_EQ(Call(0x11, 0).AX & 0x30, 0x30);
}

TEST_F(Bios, NoMultitaskerIsFoundAndSharingIsThere) {
    pc::Registers version = Call(0x21, 0x3000);
    EXPECT_LT(version.AL(), 5) << "a DOS below 5: no DOS time slicing to report";
    EXPECT_NE(version.AL(), 10);
    EXPECT_NE(version.AL(), 20);
    EXPECT_EQ(Call(0x21, 0x2B01, 0, 0x4445, 0x5351).AL(), 0xFF);
    std::uint8_t windows = Call(0x2F, 0x1600).AL();
    EXPECT_TRUE(windows == 0x00 || windows == 0x80);
    EXPECT_EQ(Call(0x2F, 0x1000).AL(), 0xFF);
}

TEST_F(Bios, TimeSliceCallsDoNotSleepAndAreLogged) {
    pc::LogInterrupts(true);
    std::uint64_t before = systime::Milliseconds();
    Call(0x28, 0);
    Call(0x2F, 0x1680);
    Call(0x15, 0x1000);
    EXPECT_EQ(systime::Milliseconds(), before);
    const auto& log = pc::InterruptLog();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].number, 0x28);
    EXPECT_EQ(log[1].number, 0x2F);
    EXPECT_EQ(log[1].in.AX, 0x1680);
    EXPECT_EQ(log[2].number, 0x15);
}

TEST_F(Bios, ReplacedAnswersPlayOs2AndDos6) {
    pc::Answers.DosMajor = 20;
    EXPECT_EQ(Call(0x21, 0x3000).AL(), 20);
    pc::Answers.DosMajor = 6;
    pc::Answers.DosMinor = 22;
    pc::Answers.TrueVersionAl = 0;
    pc::Answers.TrueVersionBx = 0x1606;
    pc::Registers v = Call(0x21, 0x3000);
    EXPECT_EQ(v.AL(), 6);
    EXPECT_EQ(v.AH(), 22);
    EXPECT_EQ(Call(0x21, 0x3306).BX, 0x1606);
}

}  // namespace
