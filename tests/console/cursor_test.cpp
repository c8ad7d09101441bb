#include "console/cursor.h"

#include <gtest/gtest.h>

#include "platform/pc/bios.h"
#include "platform/pc/bus.h"
#include "platform/screen/crt.h"

namespace {

class Cursor : public ::testing::Test {
protected:
    void SetUp() override {
        pc::Reset();
        crt::Reset();
    }
    void TearDown() override { pc::Reset(); }
};

// The normal cursor sits on the last two scan lines of the cell, whose height depends on the
// adapter the video BIOS and the equipment list report.
TEST_F(Cursor, NormalShapeFollowsTheAdapter) {
    const struct {
        const char* name;
        bool egaBios;
        std::uint8_t egaBh;
        std::uint16_t fontHeight;
        std::uint16_t equipment;
        int adapter;
        int height;
    } cases[] = {
        {"VGA colour, 16-line font", true, 0, 16, 0x0020, 3, 16},
        {"EGA colour, 14-line font", true, 0, 14, 0x0020, 3, 14},
        {"EGA monochrome", true, 1, 14, 0x0030, 2, 14},
        {"VGA, 8-line font (50 rows)", true, 0, 8, 0x0020, 3, 8},
        {"CGA 80x25", false, 0, 16, 0x0020, 1, 8},
        {"CGA 40x25", false, 0, 16, 0x0010, 1, 8},
        {"monochrome adapter", false, 0, 16, 0x0030, 0, 14},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pc::Answers.EgaBios = c.egaBios;
        pc::Answers.EgaBh = c.egaBh;
        pc::Answers.FontHeight = c.fontHeight;
        pc::Answers.Equipment = c.equipment;
        EXPECT_EQ(HasEgaOrBetter(), c.egaBios);
        EXPECT_EQ(DetectAdapter(), c.adapter);
        EXPECT_EQ(CharHeight(), c.height);
        CursorHide();
        EXPECT_FALSE(crt::CursorVisible());
        CursorNormal();
        EXPECT_TRUE(crt::CursorVisible());
        EXPECT_EQ(crt::CursorStartLine(), c.height - 2);
        EXPECT_EQ(crt::CursorEndLine(), c.height - 1);
    }
}

TEST_F(Cursor, HideAndNormalAreVideoBiosCalls) {
    pc::LogInterrupts(true);
    CursorHide();
    CursorNormal();
    std::vector<std::uint16_t> shapes;
    for (const pc::InterruptCall& c : pc::InterruptLog())
        if (c.number == 0x10 && c.in.AH() == 0x01) shapes.push_back(c.in.CX);
    EXPECT_EQ(shapes, (std::vector<std::uint16_t>{0x2000, 0x0E0F}));
}

}  // namespace
