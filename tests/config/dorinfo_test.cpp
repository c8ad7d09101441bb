#include "config/dropfiles/readers.h"
#include "config_test.h"

namespace {

using config_test::ConfigTest;
using config_test::EndStatus;
using config_test::ScreenShows;

class Dorinfo : public ConfigTest {};

TEST_F(Dorinfo, FixtureForEachKind) {
    struct KindCase {
        BbsType kind;
        GraphicsLevel graphics;  // line 10 holds 1
    };
    for (KindCase k : {KindCase{BbsType::Quick, AnsiColor}, KindCase{BbsType::Rbbs, AnsiMono},
                       KindCase{BbsType::Dorinfo1, AnsiColor}}) {
        ResetCallerInfo();
        CallerInfo.BbsKind = k.kind;
        CallerInfo.DropFilePath = config_test::Fixture("dropfiles/dorinfo/");
        ReadDorinfo();
        const CallerInfoRecord& c = CallerInfo;
        EXPECT_EQ(c.FirstName.view(), "ALICE");
        EXPECT_EQ(c.LastName.view(), "WEBER");
        EXPECT_EQ(c.ComPort, 1);
        EXPECT_EQ(c.BaudRate, 38400);
        EXPECT_FALSE(c.LocalMode);
        EXPECT_EQ(c.Graphics, k.graphics);
        EXPECT_EQ(c.ColorOne, k.kind != BbsType::Rbbs);
        EXPECT_EQ(c.SecurityLevel, 50);
        EXPECT_EQ(c.TimeLeft, 60);
    }
}

TEST_F(Dorinfo, NodeNamesTheFile) {
    struct NodeCase {
        BbsType kind;
        std::uint8_t node;
        const char* fileName;
    };
    const NodeCase cases[] = {
        {BbsType::Rbbs, 10, "DORINFOA.DEF"}, {BbsType::Rbbs, 35, "DORINFOZ.DEF"},
        {BbsType::Quick, 36, "DORINFO36.DEF"}, {BbsType::Rbbs, 0, "DORINFO0.DEF"},
        {BbsType::Quick, 9, "DORINFO9.DEF"}, {BbsType::Dorinfo1, 4, "DORINFO1.DEF"},
    };
    for (const NodeCase& n : cases) {
        SCOPED_TRACE(n.fileName);
        ResetCallerInfo();
        CallerInfo.DropFilePath = dir.string() + "/";
        CallerInfo.BbsKind = n.kind;
        CallerInfo.Node = n.node;
        crt::Reset();
        EXPECT_EQ(EndStatus(ReadDorinfo), 0);
        EXPECT_TRUE(ScreenShows(std::string("ERROR: Can't open ") + n.fileName));

        std::string lower = n.fileName;  // found whatever its case
        for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        CopyFixture("dropfiles/dorinfo/DORINFO1.DEF", lower);
        EXPECT_EQ(EndStatus(ReadDorinfo), -1);
        EXPECT_EQ(CallerInfo.FirstName.view(), "ALICE");
        std::filesystem::remove(dir / lower);
    }
}

TEST_F(Dorinfo, NodeFixturesForLetterAndNumberNames) {
    CallerInfo.BbsKind = BbsType::Rbbs;
    CallerInfo.DropFilePath = config_test::Fixture("dropfiles/dorinfo/");
    CallerInfo.Node = 10;
    ReadDorinfo();
    EXPECT_EQ(CallerInfo.LastName.view(), "TEN");
    CallerInfo.Node = 36;
    ReadDorinfo();
    EXPECT_EQ(CallerInfo.LastName.view(), "THIRTYSIX");
}

TEST_F(Dorinfo, Lines) {
    using C = DropCase;
    auto local = [](bool expected) { return [expected] { EXPECT_EQ(CallerInfo.LocalMode, expected); }; };
    std::vector<C> cases = {
        {"COM2", {{4, "COM2"}}, [] { EXPECT_EQ(CallerInfo.ComPort, 2); EXPECT_FALSE(CallerInfo.LocalMode); }},
        {"COM0 is local", {{4, "COM0"}}, [] { EXPECT_EQ(CallerInfo.ComPort, 0); EXPECT_TRUE(CallerInfo.LocalMode); }},
        {"a short port name is local", {{4, "COM"}}, local(true)},
        {"only the fourth character counts", {{4, "COM12"}}, [] { EXPECT_EQ(CallerInfo.ComPort, 1); }},
        {"38400 BAUD", {{5, "38400 BAUD,N,8,1"}}, [] { EXPECT_EQ(CallerInfo.BaudRate, 38400); }},
        {"lower-case baud", {{5, "2400 baud"}}, [] { EXPECT_EQ(CallerInfo.BaudRate, 2400); }},
        {"one leading space", {{5, " 2400 BAUD"}}, [] { EXPECT_EQ(CallerInfo.BaudRate, 2400); }},
        {"LOCAL BAUD", {{5, "LOCAL BAUD"}}, [] { EXPECT_EQ(CallerInfo.BaudRate, 0); EXPECT_TRUE(CallerInfo.LocalMode); }},
        {"no BAUD word is local", {{5, "57600"}}, [] { EXPECT_EQ(CallerInfo.BaudRate, 0); EXPECT_TRUE(CallerInfo.LocalMode); }},
        {"two spaces before BAUD", {{5, "9600  BAUD"}}, [] { EXPECT_EQ(CallerInfo.BaudRate, 0); EXPECT_TRUE(CallerInfo.LocalMode); }},
        {"BAUD at the start", {{5, "BAUD 2400"}}, local(true)},
        {"names cut to 30 and upper-cased", {{7, std::string(40, 'a')}, {8, "van der Berg"}},
         [] {
             EXPECT_EQ(CallerInfo.FirstName.view(), std::string(30, 'A'));
             EXPECT_EQ(CallerInfo.LastName.view(), "VAN DER BERG");
         }},
        {"graphics padded", {{10, " 1  "}}, [] { EXPECT_EQ(CallerInfo.Graphics, AnsiMono); }},
        {"graphics 0", {{10, "0"}}, [] { EXPECT_EQ(CallerInfo.Graphics, Plain); }},
        {"graphics 3", {{10, "3"}}, [] { EXPECT_EQ(CallerInfo.Graphics, AnsiExtra); }},
        {"graphics 255 wraps", {{10, "255"}}, [] { EXPECT_EQ(CallerInfo.Graphics, 0); }},
        {"trailing spaces removed", {{11, "50  "}, {12, " 60 "}},
         [] {
             EXPECT_EQ(CallerInfo.SecurityLevel, 50);
             EXPECT_EQ(CallerInfo.TimeLeft, 60);
         }},
        {"negative minutes", {{12, "-5"}}, [] { EXPECT_EQ(CallerInfo.TimeLeft, -5); }},
        {"missing lines", {}, [] {
             EXPECT_TRUE(CallerInfo.FirstName.empty());
             EXPECT_EQ(CallerInfo.Graphics, Plain);
             EXPECT_EQ(CallerInfo.TimeLeft, 0);
         }, 5},
    };
    RunDropCases("dropfiles/dorinfo/DORINFO1.DEF", "DORINFO1.DEF", ReadDorinfo, cases,
                 [] { CallerInfo.BbsKind = BbsType::Rbbs; });
}

TEST_F(Dorinfo, ColorOneAddsOneMore) {
    std::vector<DropCase> cases = {
        {"0 with COLOR1", {{10, "0"}}, [] { EXPECT_EQ(CallerInfo.Graphics, AnsiMono); }},
        {"1 with COLOR1", {{10, "1"}}, [] { EXPECT_EQ(CallerInfo.Graphics, AnsiColor); }},
        {"2 with COLOR1", {{10, "2"}}, [] { EXPECT_EQ(CallerInfo.Graphics, AnsiExtra); }},
        {"3 with COLOR1", {{10, "3"}}, [] { EXPECT_EQ(CallerInfo.Graphics, Rip); }},
        {"254 with COLOR1 wraps", {{10, "254"}}, [] { EXPECT_EQ(CallerInfo.Graphics, 0); }},
    };
    RunDropCases("dropfiles/dorinfo/DORINFO1.DEF", "DORINFO1.DEF", ReadDorinfo, cases, [] {
        CallerInfo.BbsKind = BbsType::Rbbs;
        CallerInfo.ColorOne = true;  // COLOR1 in the control file
    });
}

}  // namespace
