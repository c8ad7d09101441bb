#include <vector>

#include "door/door_state.h"
#include "door/door_time.h"
#include "door/status_line.h"
#include "platform/pc/interrupts.h"
#include "support/door_test_bed.h"

namespace {

class StatusCursor : public DoorTestBed {
protected:
    void SetUp() override {
        DoorTestBed::SetUp();
        StartDoorClock();
    }

    // The cursor shapes set while running a redraw (INT 10h AH=01h, CX).
    static std::vector<std::uint16_t> ShapesDuring(void (*redraw)()) {
        pc::LogInterrupts(true);
        pc::ClearInterruptLog();
        redraw();
        std::vector<std::uint16_t> shapes;
        for (const pc::InterruptCall& c : pc::InterruptLog())
            if (c.number == 0x10 && c.in.AH() == 0x01) shapes.push_back(c.in.CX);
        pc::LogInterrupts(false);
        return shapes;
    }
};

TEST_F(StatusCursor, RedrawsHideTheCursorAndShowTheNormalOneAgain) {
    CallerInfo.FirstName = "MARY";
    CallerInfo.LastName = "JOSMITH";
    crt::GotoXY(10, 5);
    for (auto redraw : {UpdateStatusLine, ToggleHelpLine, ToggleHelpLine, UpdateStatusLine}) {
        EXPECT_EQ(ShapesDuring(redraw), (std::vector<std::uint16_t>{0x2000, 0x0E0F}));
        EXPECT_TRUE(crt::CursorVisible());
        EXPECT_EQ(crt::WhereX(), 10);  // and back where it was
        EXPECT_EQ(crt::WhereY(), 5);
    }
    EXPECT_EQ(RowFrom(25, 1, 12), "MARY JOSMITH");
}

TEST_F(StatusCursor, WithTheLocalScreenOffTheCursorStaysHidden) {
    CallerInfo.LocalScreenOff = true;
    EXPECT_EQ(ShapesDuring(UpdateStatusLine), (std::vector<std::uint16_t>{0x2000}));
    EXPECT_FALSE(crt::CursorVisible());
}

}  // namespace
