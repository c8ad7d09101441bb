#include "config/dropfiles/readers.h"
#include "config_test.h"

namespace {

using config_test::ConfigTest;

class InfoBbs : public ConfigTest {};

TEST_F(InfoBbs, Lines) {
    std::vector<DropCase> cases = {
        {"fixture", {}, [] {
             const CallerInfoRecord& c = CallerInfo;
             EXPECT_TRUE(config_test::ScreenShows("Opening file \"info.bbs\""));
             EXPECT_EQ(c.FirstName.view(), "Gustav");
             EXPECT_EQ(c.LastName.view(), "Holm");
             EXPECT_EQ(c.BaudRate, 38400);
             EXPECT_EQ(c.ComPort, 1);
             EXPECT_EQ(c.SecurityLevel, 20);
             EXPECT_FALSE(c.LocalMode);
             EXPECT_EQ(c.TimeLeft, 60);
             EXPECT_EQ(c.Graphics, AnsiColor);
         }},
        {"Bob van Winkle", {{1, "Bob van Winkle"}}, [] {
             EXPECT_EQ(CallerInfo.FirstName.view(), "Bob");
             EXPECT_EQ(CallerInfo.LastName.view(), "vanWinkle");
         }},
        {"name padded with NUL bytes", {{1, std::string("JOHN\0SMITH\0\0\0", 13)}}, [] {
             EXPECT_EQ(CallerInfo.FirstName.view(), "JOHN");
             EXPECT_EQ(CallerInfo.LastName.view(), "SMITH");
         }},
        {"only 25 characters of the name count", {{1, "Christopher Montgomery-Smithson"}},
         [] { EXPECT_EQ(CallerInfo.LastName.view(), "Montgomery-Sm"); }},
        {"57600 needs 32 bits", {{2, "57600"}}, [] { EXPECT_EQ(CallerInfo.BaudRate, 57600); }},
        {"true in lower case is local", {{5, "true"}}, [] { EXPECT_TRUE(CallerInfo.LocalMode); }},
        {"FALSE with no port is a caller", {{3, ""}, {5, "FALSE"}}, [] {
             EXPECT_FALSE(CallerInfo.LocalMode);
             EXPECT_EQ(CallerInfo.ComPort, 0);
         }},
        {"ANSI true in lower case", {{8, "true"}}, [] { EXPECT_EQ(CallerInfo.Graphics, Plain); }},
        {"empty file", {}, [] {
             EXPECT_FALSE(CallerInfo.LocalMode);
             EXPECT_EQ(CallerInfo.BaudRate, 0);
             EXPECT_EQ(CallerInfo.Graphics, Plain);
         }, 0},
    };
    RunDropCases("dropfiles/infobbs/INFO.BBS", "INFO.BBS", ReadInfoBbs, cases);
}

}  // namespace
