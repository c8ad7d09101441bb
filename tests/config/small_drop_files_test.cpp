// SFDOORS.DAT, JUMPER.DAT and TRIBBS.SYS.
#include "config/dropfiles/readers.h"
#include "config_test.h"

namespace {

using config_test::ConfigTest;

class SmallDropFiles : public ConfigTest {};

auto Local(bool expected) {
    return [expected] { EXPECT_EQ(CallerInfo.LocalMode, expected); };
}
auto Graphics(GraphicsLevel g) {
    return [g] { EXPECT_EQ(CallerInfo.Graphics, g); };
}

TEST_F(SmallDropFiles, SfDoors) {
    std::vector<DropCase> cases = {
        {"fixture", {}, [] {
             const CallerInfoRecord& c = CallerInfo;
             EXPECT_TRUE(config_test::ScreenShows("Opening \"SFDOORS.DAT\"."));
             EXPECT_EQ(c.FirstName.view(), "DORA");
             EXPECT_EQ(c.LastName.view(), "KIM");
             EXPECT_EQ(c.BaudRate, 38400);
             EXPECT_EQ(c.ComPort, 1);
             EXPECT_FALSE(c.LocalMode);
             EXPECT_EQ(c.TimeLeft, 60);
             EXPECT_EQ(c.Graphics, AnsiColor);
             EXPECT_EQ(c.SecurityLevel, 50);
         }},
        {"speed 0 on port 1 is a caller", {{5, "0"}, {6, "1"}}, Local(false)},
        {"speed 2400 on port 0 is local", {{5, "2400"}, {6, "0"}}, Local(true)},
        {"true in lower case", {{10, "true"}}, Graphics(AnsiColor)},
        {"FALSE", {{10, "FALSE"}}, Graphics(Plain)},
        {"TRUE padded", {{10, "TRUE "}}, Graphics(Plain)},
    };
    RunDropCases("dropfiles/sfdoors/SFDOORS.DAT", "SFDOORS.DAT", ReadSfDoors, cases);
}

TEST_F(SmallDropFiles, Jumper) {
    std::vector<DropCase> cases = {
        {"fixture", {}, [] {
             const CallerInfoRecord& c = CallerInfo;
             EXPECT_TRUE(config_test::ScreenShows("Opening JUMPER.DAT"));
             EXPECT_EQ(c.FirstName.view(), "Emil");  // case is left to ReadDropFile
             EXPECT_EQ(c.LastName.view(), "Frost");
             EXPECT_EQ(c.TimeLeft, 45);
             EXPECT_EQ(c.ComPort, 1);
             EXPECT_EQ(c.BaudRate, 38400);
             EXPECT_FALSE(c.LocalMode);
             EXPECT_EQ(c.Graphics, AnsiColor);
             EXPECT_EQ(c.SecurityLevel, 0);
         }},
        {"TRUE FALSE", {{15, "TRUE"}, {16, "FALSE"}}, Graphics(AnsiMono)},
        {"FALSE TRUE", {{15, "FALSE"}, {16, "TRUE"}}, Graphics(AnsiColor)},
        {"FALSE FALSE", {{15, "FALSE"}, {16, "FALSE"}}, Graphics(Plain)},
        {"TRUE and empty", {{15, "TRUE"}, {16, ""}}, Graphics(Plain)},
        {"true in lower case", {{15, "FALSE"}, {16, "true"}}, Graphics(Plain)},
        {"port 0", {{9, "0"}}, Local(true)},
        {"speed 0", {{10, "0"}}, Local(true)},
        {"long first name", {{5, std::string(35, 'e')}}, [] { EXPECT_EQ(CallerInfo.FirstName.size(), 30u); }},
    };
    RunDropCases("dropfiles/jumper/JUMPER.DAT", "JUMPER.DAT", ReadJumper, cases,
                 [] { CallerInfo.SecurityLevel = 77; });
}

TEST_F(SmallDropFiles, TriBbs) {
    std::vector<DropCase> cases = {
        {"fixture: the port speed replaces the connection speed and locks", {}, [] {
             const CallerInfoRecord& c = CallerInfo;
             EXPECT_TRUE(config_test::ScreenShows("Opening TRIBBS.SYS"));
             EXPECT_EQ(c.FirstName.view(), "FIONA");
             EXPECT_EQ(c.LastName.view(), "GRANT");
             EXPECT_EQ(c.Graphics, AnsiColor);
             EXPECT_EQ(c.TimeLeft, 60);
             EXPECT_EQ(c.Node, 3);
             EXPECT_EQ(c.ComPort, 1);
             EXPECT_EQ(c.BaudRate, 19200);
             EXPECT_EQ(c.LockBaud, 19200);
             EXPECT_FALSE(c.LocalMode);
             EXPECT_EQ(c.SecurityLevel, 0);
         }},
        {"lower-case y", {{6, "y"}}, Graphics(Plain)},
        {"port speed 0", {{14, "0"}}, [] {
             EXPECT_TRUE(CallerInfo.LocalMode);
             EXPECT_EQ(CallerInfo.LockBaud, 0);
             EXPECT_EQ(CallerInfo.BaudRate, 0);
         }},
        {"connection speed 0 is local even with a port speed", {{13, "0"}}, Local(true)},
        {"port 0", {{12, "0"}}, Local(true)},
        {"node keeps 8 bits", {{11, "258"}}, [] { EXPECT_EQ(CallerInfo.Node, 2); }},
    };
    RunDropCases("dropfiles/tribbs/TRIBBS.SYS", "tribbs.sys", ReadTriBbs, cases,
                 [] { CallerInfo.SecurityLevel = 77; });
}

}  // namespace
