#include "config/dropfiles/readers.h"
#include "config_test.h"

namespace {

using config_test::ConfigTest;

class ChainTxt : public ConfigTest {};

TEST_F(ChainTxt, Fixture) {
    CallerInfo.DropFilePath = config_test::Fixture("dropfiles/chain/");  // CHAIN.TXT upper case
    ReadChainTxt();
    const CallerInfoRecord& c = CallerInfo;
    EXPECT_TRUE(config_test::ScreenShows("Opening file \"Chain.txt\""));
    EXPECT_EQ(c.FirstName.view(), "Carla");  // ReadDropFile upper-cases them later
    EXPECT_EQ(c.LastName.view(), "Diaz");
    EXPECT_EQ(c.SecurityLevel, 90);
    EXPECT_EQ(c.Graphics, AnsiColor);
    EXPECT_FALSE(c.LocalMode);
    EXPECT_EQ(c.TimeLeft, 60);
    EXPECT_EQ(c.BaudRate, 38400);
    EXPECT_EQ(c.ComPort, 1);
    EXPECT_EQ(c.BbsName.view(), "Lantern Chain BBS");
    EXPECT_EQ(c.SysopFirstName.view(), "Jane");
    EXPECT_EQ(c.SysopLastName.view(), "QSysop");
}

TEST_F(ChainTxt, Lines) {
    auto minutes = [](std::int16_t m) { return [m] { EXPECT_EQ(CallerInfo.TimeLeft, m); }; };
    std::vector<DropCase> cases = {
        {"three names", {{2, "Ann Marie Smith"}},
         [] {
             EXPECT_EQ(CallerInfo.FirstName.view(), "Ann");
             EXPECT_EQ(CallerInfo.LastName.view(), "MarieSmith");
         }},
        {"ANSI 0", {{14, "0"}}, [] { EXPECT_EQ(CallerInfo.Graphics, Plain); }},
        {"ANSI 0 padded", {{14, "0 "}}, [] { EXPECT_EQ(CallerInfo.Graphics, AnsiColor); }},
        {"remote 0", {{15, "0"}}, [] { EXPECT_TRUE(CallerInfo.LocalMode); }},
        {"remote 00", {{15, "00"}}, [] { EXPECT_FALSE(CallerInfo.LocalMode); }},
        {"3600.00", {{16, "3600.00"}}, minutes(60)},
        {"1234.56", {{16, "1234.56"}}, minutes(20)},
        {"90", {{16, "90"}}, minutes(1)},
        {"5400 without fraction", {{16, "5400"}}, minutes(0)},
        {"leading spaces", {{16, "   3600.00"}}, minutes(60)},
        {"negative wraps to unsigned", {{16, "-60.00"}}, minutes(1091)},
        {"70000 seconds keep 16 bits", {{16, "70000.00"}}, minutes(74)},
        {"empty BBS name", {{22, ""}}, [] { EXPECT_TRUE(CallerInfo.BbsName.empty()); }},
        {"long BBS name", {{22, std::string(90, 'n')}}, [] { EXPECT_EQ(CallerInfo.BbsName.size(), 70u); }},
        {"missing lines", {}, [] {
             EXPECT_EQ(CallerInfo.Graphics, AnsiColor);
             EXPECT_FALSE(CallerInfo.LocalMode);
             EXPECT_EQ(CallerInfo.TimeLeft, 0);
             EXPECT_TRUE(CallerInfo.BbsName.empty());
             EXPECT_TRUE(CallerInfo.SysopFirstName.empty());
         }, 2},
    };
    RunDropCases("dropfiles/chain/CHAIN.TXT", "chain.txt", ReadChainTxt, cases);
}

}  // namespace
