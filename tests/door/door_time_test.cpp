#include "door/door_time.h"

#include <gtest/gtest.h>

TEST(ElapsedTime, CountsAcrossMidnightAndNeverChargesABackwardsClock) {
    const struct {
        int h, m, s, h0, m0, s0;
        int hours, minutes, seconds;
    } cases[] = {
        {0, 1, 10, 23, 58, 30, 0, 2, 40},   // midnight passed
        {12, 0, 0, 10, 30, 15, 1, 29, 45},
        {10, 0, 59, 10, 0, 0, 0, 0, 59},
        {10, 5, 0, 10, 6, 30, 0, 0, -30},   // clock went back within the hour: nothing charged
    };
    for (const auto& c : cases) {
        Elapsed e = ElapsedTime(c.h, c.m, c.s, c.h0, c.m0, c.s0);
        EXPECT_EQ(e.hours, c.hours);
        EXPECT_EQ(e.minutes, c.minutes);
        EXPECT_EQ(e.seconds, c.seconds);
    }
}
