// What the puzzle compiler refuses and warns about, one small source per rule.
#include "puzzle_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "puzzle_source.h"

namespace {

const std::string BlankRows6 = "*********\n*********\n*********\n*********\n*********\n*********\n";

// A source from grid rows (missing rows are all blocks) and clue lines, one line each, so that
// line numbers are easy to predict: the grid is lines 1 to 9, the first clue line 10.
std::string Source(std::vector<std::string> rows, const std::vector<std::string>& clues) {
    while (rows.size() < 9) rows.push_back("*********");
    std::string s;
    for (const std::string& r : rows) s += r + "\n";
    for (const std::string& c : clues) s += c + "\n";
    return s;
}

// The smallest good puzzle: CAT across and COW down share their first cell and its label.
const std::vector<std::string> Rows = {"CAT******", "O********", "W********"};
const std::string Cat = "a across 1,1 CAT Pet that purrs";
const std::string Cow = "a down 1,1 COW Farm animal that moos";

std::vector<std::string> Repeat(const std::string& line, int n) {
    return std::vector<std::string>(static_cast<std::size_t>(n), line);
}

std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Diagnostics CheckText(const std::string& source) {
    Diagnostics d;
    PuzzleSource p = ParseSource(source, d);
    if (HasErrors(d)) return d;
    return CheckPuzzle(p);
}

struct Case {
    const char* Name;
    std::string Text;
    bool Error;  // the expected diagnostic is an error (else a warning)
    int Line;
    const char* Message;  // a part of its text
};

const std::vector<Case> Cases = {
    // refusals
    {"AnswerRunsOffTheGrid", Source({"******CAT"}, {"a across 1,7 CATS Pets that purr"}), true, 10,
     "runs off the grid after 3 letters"},
    {"AnswerCrossesABlock", Source(Rows, {"a across 1,1 CATS Pets that purr", Cow}), true, 10,
     "letter 4 of CATS falls on a block at 1,4"},
    {"CrossingLettersDisagree",
     Source({"...******", ".********", ".********"}, {Cat, "a down 1,1 DOW Stock index"}), true, 11,
     "DOW puts 'D' at 1,1 where CAT (line 10) has 'C'"},
    {"AnswerDisagreesWithTheGrid", Source({"CAT******", "E********", "W********"}, {Cat, Cow}),
     true, 11, "COW puts 'O' at 2,1 where the grid (line 2) has 'E'"},
    {"CapitalLabel", Source(Rows, {"A across 1,1 CAT Pet that purrs", Cow}), true, 10,
     "label 'A' is a capital"},
    {"LabelAtTwoCells",
     Source({"CAT*DOG**", "O********", "W********"}, {Cat, Cow, "a across 1,5 DOG Pet that barks"}),
     true, 12, "label 'a' is already used for the clue at 1,1 (line 10)"},
    {"LabelOfTwoCharacters", Source(Rows, {"ab across 1,1 CAT Pet that purrs", Cow}), true, 10,
     "label 'ab' is longer than one character"},
    {"AnswerOfTenLetters", Source({"........."}, {"a across 1,1 CATERPILLAR Grub"}), true, 10,
     "answer CATERPILLAR has 11 letters; at most 9 fit"},
    {"ClueTextOver45", Source(Rows, {"a across 1,1 CAT " + std::string(46, 'x'), Cow}), true, 10,
     "clue text has 46 characters; the record holds 45"},
    {"AnswerWithAHyphen", Source({"........."}, {"a across 1,1 X-RAYS Scans"}), true, 10,
     "answers are letters A to Z only"},
    {"MoreThan40Clues", Source(Rows, Join({Cow}, Repeat(Cat, 40))), true, 50, "at most 40 clues"},
    {"MoreThan20InOneDirection", Source(Rows, Join({Cat}, Repeat(Cow, 21))), true, 31,
     "at most 20 down clues fit the clue list"},
    {"OpenCellCoveredByNoAnswer",
     Source({"CAT******", "O********", "W********", "****.****"}, {Cat, Cow}), true, 4,
     "open cell 4,5 is covered by no answer"},
    {"SameStartSameDirectionTwice", Source(Rows, {Cat, Cow, "b across 1,1 CAT Tiger, say"}), true,
     12, "another across clue starts at 1,1 (line 10)"},
    {"StartCellOutsideTheGrid", Source(Rows, {Cat, Cow, "b down 0,1 COW Moo-er"}), true, 12,
     "start cell 0,1 is outside the grid"},
    {"NoClueText", Source(Rows, {"a across 1,1 CAT", Cow}), true, 10, "the clue has no text"},
    {"ControlCharacterInText", Source(Rows, {"a across 1,1 CAT Pet\x01 that purrs", Cow}), true, 10,
     "control character"},
    // faults of form
    {"GridRowTooShort", Source({"CAT*****", "O********", "W********"}, {Cat, Cow}), true, 1,
     "grid row 1 has 8 cells; it needs 9"},
    {"GridCellNotAllowed", Source({"CAT**?***", "O********", "W********"}, {Cat, Cow}), true, 1,
     "grid row 1, column 6: '?' is not a letter, '.' or '*'"},
    {"GridOfEightRows", "CAT******\nO********\nW********\n*********\n", true, 4,
     "the grid needs 9 rows; the source ends after 4"},
    {"ClueLineMissingFields", Source(Rows, {"a across 1,1", Cow}), true, 10,
     "a clue line needs a label, a direction"},
    {"UnknownDirection", Source(Rows, {"a sideways 1,1 CAT Pet", Cow}), true, 10,
     "direction 'sideways' is not across, down, a or d"},
    {"StartCellNotRowComma", Source(Rows, {"a across 1-1 CAT Pet", Cow}), true, 10,
     "start cell '1-1' is not written row,column"},
    // warnings
    {"ClueTextOver38", Source(Rows, {"a across 1,1 CAT " + std::string(39, 'x'), Cow}), false, 10,
     "clue text has 39 characters; beyond 38 it runs into the grid"},
    {"LabelIsACommandKey", Source(Rows, {"3 across 1,1 CAT Pet that purrs", "3 down 1,1 COW Moo"}),
     false, 10, "label '3' is also a command key"},
    {"LabelIsTheNoKeyMark", Source(Rows, {"! across 1,1 CAT Pet that purrs", "! down 1,1 COW Moo"}),
     false, 10, "label '!'"},
    {"AnswerStartsInsideARun",
     Source({"SCAT*****"}, {"a across 1,1 SCAT Go away!", "b a 1,2 CAT Pet"}), false, 11,
     "CAT starts inside a run of open cells (1,1 before it is open)"},
    {"AnswerStopsInsideARun",
     Source({"SCAT*****"}, {"a across 1,2 CAT Pet", "b a 1,1 SCA Start of a word"}), false, 11,
     "SCA stops inside a run of open cells (1,4 after it is open)"},
    {"RunWithoutAnswer", Source({"CAT******", "ARE******"}, {Cat, "b across 2,1 ARE Exist"}), false,
     1, "the down run of 2 open cells from 1,1 has no down answer"},
    {"OpenCellsNotConnected",
     Source({"CAT***DOG", "O*****O**", "W*****E**"},
            {Cat, Cow, "d across 1,7 DOG Pet that barks", "d down 1,7 DOE Female deer"}),
     false, 1, "the 5 open cells joined to 1,7 are not connected to the rest of the grid"},
    {"TwoLetterAnswer", Source({"AT*******", "X********", "E********"},
                               {"a across 1,1 AT Where you are", "a down 1,1 AXE Chopper"}),
     false, 10, "answer AT has 2 letters"},
    {"SameAnswerTwice",
     Source({"CAT******", "A********", "T********"}, {Cat, "a down 1,1 CAT Tiger, for one"}),
     false, 11, "answer CAT is also the answer on line 10"},
    {"TextBeyondAscii", Source(Rows, {"a across 1,1 CAT Caf\xe9 pet", Cow}), false, 10,
     "bytes beyond ASCII"},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.Name; }

class PuzzleCheck : public testing::TestWithParam<Case> {};

TEST_P(PuzzleCheck, ReportsTheFaultAtItsLine) {
    const Case& c = GetParam();
    Diagnostics d = CheckText(c.Text);
    bool found = false;
    for (const Diagnostic& x : d) {
        found = found || (x.Error == c.Error && x.Line == c.Line &&
                          x.Message.find(c.Message) != std::string::npos);
    }
    std::string all;
    for (const Diagnostic& x : d) {
        all += std::to_string(x.Line) + (x.Error ? " error: " : " warning: ") + x.Message + "\n";
    }
    EXPECT_TRUE(found) << "wanted at line " << c.Line << ": " << c.Message << "\ngot:\n" << all;
    if (!c.Error) {
        EXPECT_FALSE(HasErrors(d)) << all;  // a warning alone never refuses
    }
}

INSTANTIATE_TEST_SUITE_P(Rules, PuzzleCheck, testing::ValuesIn(Cases),
                         [](const testing::TestParamInfo<Case>& p) { return p.param.Name; });

TEST(PuzzleCheck, AcceptsWellFormedSourcesWithoutAWord) {
    const std::vector<std::string> good = {
        Source(Rows, {Cat, Cow}),
        // lower-case answers and grid letters, short directions, comments and blank lines
        "# a comment\n\ncat******\n.********\nW********\n" + BlankRows6 +
            "  # indented comment\na a 1,1 cat Pet that purrs\na D 1,1 cow   Farm animal\n",
        // across and down clues starting in one cell may also have labels of their own
        Source(Rows, {Cat, "b down 1,1 COW Farm animal that moos"}),
        // a text of exactly 38 characters fits its line
        Source(Rows, {"a across 1,1 CAT " + std::string(38, 'x'), Cow}),
    };
    for (const std::string& s : good) {
        Diagnostics d = CheckText(s);
        EXPECT_TRUE(d.empty()) << s << "\nfirst: " << (d.empty() ? "" : d[0].Message);
    }
}

TEST(PuzzleSource, KeepsTheClueFieldsAsWritten) {
    Diagnostics d;
    PuzzleSource p = ParseSource(Source(Rows, {"a across 1,1 cat   Pet that  purrs  ", Cow}), d);
    ASSERT_TRUE(d.empty());
    ASSERT_EQ(p.Clues.size(), 2u);
    EXPECT_EQ(p.Clues[0].Answer, "CAT");
    EXPECT_EQ(p.Clues[0].ClueText, "Pet that  purrs");  // inner blanks kept, ends trimmed
    EXPECT_TRUE(p.Clues[0].Across);
    EXPECT_FALSE(p.Clues[1].Across);
    EXPECT_EQ(p.Clues[1].Line, 11);
    EXPECT_EQ(p.Cells[0], 'C');
    EXPECT_EQ(p.Cells[3], SourceBlock);
}

}  // namespace
