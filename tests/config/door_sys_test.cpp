#include "config/dropfiles/readers.h"
#include "config_test.h"

namespace {

using config_test::ConfigTest;

class DoorSys : public ConfigTest {};

TEST_F(DoorSys, Fixture) {
    CallerInfo.DropFilePath = config_test::Fixture("dropfiles/doorsys/");
    ReadDoorSys();
    const CallerInfoRecord& c = CallerInfo;
    EXPECT_TRUE(config_test::ScreenShows("Opening \"DOOR.SYS\"."));
    EXPECT_EQ(c.ComPort, 1);
    EXPECT_FALSE(c.LocalMode);
    EXPECT_EQ(c.BaudRate, 38400);
    EXPECT_EQ(c.FirstName.view(), "BRUNO");
    EXPECT_EQ(c.LastName.view(), "VANDYKE");
    EXPECT_EQ(c.SecurityLevel, 100);
    EXPECT_EQ(c.TimeLeft, 60);
    EXPECT_EQ(c.Graphics, AnsiColor);
}

TEST_F(DoorSys, Lines) {
    auto port = [](std::uint8_t p, bool local) {
        return [p, local] {
            EXPECT_EQ(CallerInfo.ComPort, p);
            EXPECT_EQ(CallerInfo.LocalMode, local);
        };
    };
    auto graphics = [](GraphicsLevel g) { return [g] { EXPECT_EQ(CallerInfo.Graphics, g); }; };
    std::vector<DropCase> cases = {
        {"COM2:", {{1, "COM2:"}}, port(2, false)},
        {"COM2 without colon", {{1, "COM2"}}, port(2, false)},
        {"COM10: loses its second digit", {{1, "COM10:"}}, port(0, true)},
        {"COM0:", {{1, "COM0:"}}, port(0, true)},
        {"empty port line", {{1, ""}}, port(0, true)},
        {"speed with a trailing space", {{5, "38400 "}}, [] { EXPECT_EQ(CallerInfo.BaudRate, 0); }},
        {"speed 0 on a real port is still a caller", {{5, "0"}}, port(1, false)},
        {"name split", {{10, "john van dyke"}},
         [] {
             EXPECT_EQ(CallerInfo.FirstName.view(), "JOHN");
             EXPECT_EQ(CallerInfo.LastName.view(), "VANDYKE");
         }},
        {"security keeps 16 bits", {{15, "65536"}}, [] { EXPECT_EQ(CallerInfo.SecurityLevel, 0); }},
        {"minutes keep 16 bits, signed", {{19, "65535"}}, [] { EXPECT_EQ(CallerInfo.TimeLeft, -1); }},
        {"gr", {{20, "gr"}}, graphics(Plain)},
        {"GR", {{20, "GR"}}, graphics(AnsiColor)},
        {"GR padded", {{20, "GR "}}, graphics(Plain)},
        {"RIP", {{20, "RIP"}}, graphics(Rip)},
        {"NG", {{20, "NG"}}, graphics(Plain)},
        {"a short file", {}, [] {
             EXPECT_EQ(CallerInfo.TimeLeft, 0);
             EXPECT_EQ(CallerInfo.SecurityLevel, 0);
             EXPECT_EQ(CallerInfo.Graphics, Plain);
         }, 12},
    };
    RunDropCases("dropfiles/doorsys/DOOR.SYS", "door.sys", ReadDoorSys, cases);
}

}  // namespace
