// Crosswords from other programs: reading .puz and ipuz files (the fixtures are written by
// tests/fixtures/make-fixtures.py, independently of the writers here), what the game refuses to
// take from them, and what it refuses to give them.
#include "foreign_puzzle.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ipuz_file.h"
#include "puz_file.h"
#include "puzzle_check.h"
#include "tools/tool_files.h"
#include "vexalpuz_cli.h"

namespace {

using tooltest::Slurp;

const std::string Fixtures = std::string(VEXAL_FIXTURES) + "/foreign/";

std::vector<std::uint8_t> Bytes(const std::string& name) {
    std::string s = Slurp(Fixtures + name);
    return {s.begin(), s.end()};
}

std::string Messages(const Diagnostics& d) {
    std::string all;
    for (const Diagnostic& x : d) all += (x.Error ? "error: " : "warning: ") + x.Message + "\n";
    return all;
}

bool Says(const Diagnostics& d, bool error, const std::string& part) {
    for (const Diagnostic& x : d) {
        if (x.Error == error && x.Message.find(part) != std::string::npos) return true;
    }
    return false;
}

std::string Row(const PuzzleSource& p, int r) { return std::string(p.Cells.data() + (r - 1) * 9, 9); }

TEST(PuzFile, ReadsTheGridTextsAndCluesInNumberingOrder) {
    Diagnostics notes;
    std::optional<ForeignPuzzle> f = ReadPuz(Bytes("mini.puz"), notes);
    ASSERT_TRUE(f) << Messages(notes);
    EXPECT_EQ(f->Width, 3);
    EXPECT_EQ(f->Height, 3);
    EXPECT_EQ(f->Title, "Mini");
    EXPECT_EQ(f->Copyright, "\u00a9 2024 A. Setter");  // ISO 8859-1 taken to UTF-8
    EXPECT_EQ(f->Notes, "Three by three");
    ASSERT_EQ(f->Clues.size(), 6u);
    // The file lists 1 across, 1 down, 2 down, 3 down, 4 across, 5 across.
    std::vector<std::string> texts;
    for (const ForeignClue& c : f->Clues) texts.push_back(std::to_string(c.Number) + (c.Across ? "A " : "D ") + c.Text);
    EXPECT_EQ(texts, (std::vector<std::string>{"1A Tree's juice", "4A Metal-bearing rock",
                                               "5A Caf\u00e9 corner, or lion's lair", "1D Turf", "2D Exist",
                                               "3D Writer's tool"}));
}

TEST(PuzFile, ImportPutsTheGridAtTheTopLeftWithLabelsInReadingOrder) {
    Diagnostics notes;
    std::optional<ForeignPuzzle> f = ReadPuz(Bytes("mini.puz"), notes);
    ASSERT_TRUE(f);
    PuzzleSource p = ImportPuzzle(*f, notes);
    ASSERT_FALSE(HasErrors(notes)) << Messages(notes);
    EXPECT_EQ(Row(p, 1), "SAP******");
    EXPECT_EQ(Row(p, 3), "DEN******");
    EXPECT_EQ(Row(p, 4), "*********");
    ASSERT_EQ(p.Clues.size(), 6u);
    std::vector<std::string> got;
    for (const SourceClue& c : p.Clues) {
        got.push_back(c.Label + (c.Across ? " a " : " d ") + std::to_string(c.Row) + "," + std::to_string(c.Column) +
                      " " + c.Answer);
    }
    EXPECT_EQ(got, (std::vector<std::string>{"a a 1,1 SAP", "d a 2,1 ORE", "e a 3,1 DEN", "a d 1,1 SOD",
                                             "b d 1,2 ARE", "c d 1,3 PEN"}));
    EXPECT_EQ(p.Clues[2].ClueText, "Caf\x82 corner, or lion's lair");  // e acute in the PC code page
    EXPECT_FALSE(HasErrors(CheckPuzzle(p)));
}

// One fault each, made in the fixture's bytes.
struct PuzFault {
    const char* Name;
    const char* File;
    std::function<void(std::vector<std::uint8_t>&)> Spoil;
    const char* Message;
};

const std::vector<PuzFault> PuzFaults = {
    {"SolutionChanged", "mini.puz", [](auto& b) { b[0x34] = 'T'; }, "file checksum does not match"},
    {"SizeChanged", "mini.puz", [](auto& b) { b[0x2C] = 4; }, "header checksum does not match"},
    {"MaskedSumChanged", "mini.puz", [](auto& b) { b[0x13] ^= 1; }, "masked checksums do not match"},
    {"ClueTextChanged", "mini.puz", [](auto& b) { b[0x34 + 18 + 30] ^= 1; }, "checksum does not match"},
    {"CutInItsTexts", "mini.puz", [](auto& b) { b.resize(0x34 + 18 + 8); }, "ends inside its texts"},
    {"CutInItsGrids", "mini.puz", [](auto& b) { b.resize(0x34 + 5); }, "ends inside its grids"},
    {"NoSignature", "mini.puz", [](auto& b) { b[5] = 'x'; }, "not an Across Lite puzzle"},
    {"Scrambled", "scrambled.puz", [](auto&) {}, "scrambled with a key"},
    {"SectionChecksum", "rebus.puz", [](auto& b) { b[b.size() - 4] ^= 1; }, "checksum of the RTBL section"},
};

void PrintTo(const PuzFault& c, std::ostream* os) { *os << c.Name; }

class PuzFileFault : public testing::TestWithParam<PuzFault> {};

TEST_P(PuzFileFault, IsRefusedWithItsReason) {
    std::vector<std::uint8_t> b = Bytes(GetParam().File);
    GetParam().Spoil(b);
    Diagnostics notes;
    EXPECT_FALSE(ReadPuz(b, notes));
    EXPECT_TRUE(Says(notes, true, GetParam().Message)) << Messages(notes);
}

INSTANTIATE_TEST_SUITE_P(Faults, PuzFileFault, testing::ValuesIn(PuzFaults),
                         [](const testing::TestParamInfo<PuzFault>& p) { return p.param.Name; });

TEST(PuzFile, PuzzleAfterBytesOfAnotherProgramIsRead) {
    std::vector<std::uint8_t> b = Bytes("mini.puz");
    b.insert(b.begin(), {'J', 'U', 'N', 'K'});
    Diagnostics notes;
    EXPECT_TRUE(ReadPuz(b, notes)) << Messages(notes);
}

TEST(PuzFile, RebusCellIsRefusedOnImport) {
    Diagnostics notes;
    std::optional<ForeignPuzzle> f = ReadPuz(Bytes("rebus.puz"), notes);
    ASSERT_TRUE(f) << Messages(notes);
    ImportPuzzle(*f, notes);
    EXPECT_TRUE(Says(notes, true, "cell 1,1 holds the rebus 'SAP'")) << Messages(notes);
}

TEST(IpuzFile, ReadsMarkupObjectCellsAndBothClueForms) {
    Diagnostics notes;
    std::optional<ForeignPuzzle> f = ReadIpuz(Slurp(Fixtures + "mini.ipuz"), notes);
    ASSERT_TRUE(f) << Messages(notes);
    EXPECT_EQ(f->Title, "Tiny & tidy");
    PuzzleSource p = ImportPuzzle(*f, notes);
    ASSERT_FALSE(HasErrors(notes)) << Messages(notes);
    EXPECT_EQ(Row(p, 1), "CAT******");
    EXPECT_EQ(Row(p, 2), "AREA*****");
    EXPECT_EQ(Row(p, 3), "PENS*****");
    ASSERT_EQ(p.Clues.size(), 7u);
    EXPECT_EQ(p.Clues[2].Label + p.Clues[2].Answer + ":" + p.Clues[2].ClueText, "fPENS:Writers' tools");
    EXPECT_EQ(p.Clues[5].ClueText, "Dix in English");
    EXPECT_EQ(p.Clues[6].Label + p.Clues[6].Answer, "eAS");
    EXPECT_TRUE(Says(CheckPuzzle(p), false, "answer AS has 2 letters"));
}

struct IpuzFault {
    const char* Name;
    std::string Text;
    const char* Message;
};

const std::string Grid2 =
    R"("kind": ["http://ipuz.org/crossword#1"], "dimensions": {"width": 2, "height": 2},
       "puzzle": [[1, 2], [3, 0]], "solution": [["A", "T"], ["N", "O"]])";

const std::vector<IpuzFault> IpuzFaults = {
    {"NotJson", "{\"kind\": [", "not an ipuz puzzle"},
    {"NotACrossword", R"({"kind": ["http://ipuz.org/sudoku#1"]})", "not an ipuz crossword"},
    {"NoSolution", R"({"kind": ["http://ipuz.org/crossword#1"], "dimensions": {"width": 2, "height": 2},
                       "puzzle": [[1, 2], [3, 0]], "clues": {}})",
     "holds no solution"},
    {"GridOfTheWrongSize", R"({"kind": ["http://ipuz.org/crossword#1"], "dimensions": {"width": 3, "height": 2},
                               "solution": [["A", "T"], ["N", "O"]]})",
     "solution does not have the size"},
    {"DiagonalClues", "{" + Grid2 + R"(, "clues": {"Diagonal": [[1, "Slanted"]]}})", "across and down clues only"},
    {"ClueNumberWithoutCell", "{" + Grid2 + R"(, "clues": {"Across": [[7, "Nowhere"]]}})",
     "clue 7 ACROSS: no cell has that number"},
    {"OpenCellWithoutLetter", R"({"kind": ["http://ipuz.org/crossword#1"], "dimensions": {"width": 1, "height": 2},
                                  "solution": [["A"], [0]], "clues": {}})",
     "cell 2,1 has no solution"},
};

void PrintTo(const IpuzFault& c, std::ostream* os) { *os << c.Name; }

class IpuzFileFault : public testing::TestWithParam<IpuzFault> {};

TEST_P(IpuzFileFault, IsRefusedWithItsReason) {
    Diagnostics notes;
    EXPECT_FALSE(ReadIpuz(GetParam().Text, notes));
    EXPECT_TRUE(Says(notes, true, GetParam().Message)) << Messages(notes);
}

INSTANTIATE_TEST_SUITE_P(Faults, IpuzFileFault, testing::ValuesIn(IpuzFaults),
                         [](const testing::TestParamInfo<IpuzFault>& p) { return p.param.Name; });

// A foreign puzzle of w by h open cells, every row and column a word, with a clue for each.
ForeignPuzzle OpenGrid(int w, int h, const std::string& text = "Clue") {
    ForeignPuzzle f;
    f.Width = w;
    f.Height = h;
    f.Cells.assign(static_cast<std::size_t>(w * h), "A");
    f.Clues = NumberedWords(f);
    for (ForeignClue& c : f.Clues) c.Text = text;
    return f;
}

struct ImportFault {
    const char* Name;
    ForeignPuzzle Puzzle;
    const char* Message;
};

ForeignPuzzle With(ForeignPuzzle f, const std::function<void(ForeignPuzzle&)>& change) {
    change(f);
    return f;
}

const std::vector<ImportFault> ImportFaults = {
    {"GridTooWide", OpenGrid(10, 3), "the grid is 10 by 3 cells; the game's board holds at most 9 by 9"},
    {"GridTooTall", OpenGrid(3, 15), "the grid is 3 by 15 cells"},
    {"TooManyClues", With(OpenGrid(9, 9), [](ForeignPuzzle& f) {
         for (int k = 0; k < 23; ++k) f.Clues.push_back(f.Clues[0]);
     }), "the puzzle has 41 clues; the game holds at most 40"},
    {"ClueLongerThanItsField", OpenGrid(3, 3, std::string(46, 'x')),
     "has 46 characters; the game's clue field holds 45"},
    {"CellThatIsNoLetter", With(OpenGrid(3, 3), [](ForeignPuzzle& f) { f.Cells[4] = "7"; }),
     "cell 2,2 holds '7'; the game's answers are letters A to Z"},
    {"ClueWithoutText", OpenGrid(3, 3, "   "), "clue 1 across has no text"},
};

void PrintTo(const ImportFault& c, std::ostream* os) { *os << c.Name; }

class ImportRefusal : public testing::TestWithParam<ImportFault> {};

TEST_P(ImportRefusal, NamesWhatDoesNotFit) {
    Diagnostics notes;
    ImportPuzzle(GetParam().Puzzle, notes);
    EXPECT_TRUE(Says(notes, true, GetParam().Message)) << Messages(notes);
}

INSTANTIATE_TEST_SUITE_P(Faults, ImportRefusal, testing::ValuesIn(ImportFaults),
                         [](const testing::TestParamInfo<ImportFault>& p) { return p.param.Name; });

// An open 9 by 9 grid with an across clue starting in each of the first n cells.
ForeignPuzzle CluesInFirstCells(int n) {
    ForeignPuzzle f = OpenGrid(9, 9);
    f.Clues.clear();
    for (int k = 0; k < n; ++k) f.Clues.push_back({true, k / 9, k % 9, k + 1, "Clue"});
    return f;
}

TEST(ImportPuzzle, GivesStartCellsLettersThenDigitsFiveToZero) {
    Diagnostics notes;
    PuzzleSource p = ImportPuzzle(CluesInFirstCells(32), notes);
    ASSERT_FALSE(HasErrors(notes)) << Messages(notes);
    std::string labels;
    for (const SourceClue& c : p.Clues) labels += c.Label;
    EXPECT_EQ(labels, "abcdefghijklmnopqrstuvwxyz567890");

    Diagnostics more;
    ImportPuzzle(CluesInFirstCells(33), more);
    EXPECT_TRUE(Says(more, true, "the clues start in 33 cells; the game has keys for 32")) << Messages(more);
}

TEST(ImportPuzzle, TypographicCharactersBecomeTheirPlainForms) {
    bool lost = false;
    EXPECT_EQ(Utf8ToCp437("\u201cSo\u2019s\u201d \u2013 caf\u00e9\u2026 \u00a9", lost), "\"So's\" - caf\x82... (c)");
    EXPECT_FALSE(lost);
    EXPECT_EQ(Utf8ToCp437("\u65e5 \xff", lost), "? ?");  // a character the PC lacks, a broken byte
    EXPECT_TRUE(lost);
}

PuzzleSource Parse(const std::string& text) {
    Diagnostics d;
    PuzzleSource p = ParseSource(text, d);
    EXPECT_FALSE(HasErrors(d));
    return p;
}

const std::string Blank6 = "*********\n*********\n*********\n*********\n*********\n*********\n";

TEST(ExportPuzzle, LeavesOutBlocksOnlyRowsAndColumnsAndNumbersInReadingOrder) {
    PuzzleSource p = Parse("CAT******\nO*R******\nW*Y******\n" + Blank6 +
                           "a a 1,1 CAT Pet\na d 1,1 COW Moo-er\nb d 1,3 TRY Attempt\n");
    Diagnostics notes;
    ForeignPuzzle f = ExportPuzzle(p, "T", notes);
    ASSERT_FALSE(HasErrors(notes)) << Messages(notes);
    EXPECT_EQ(f.Width, 3);
    EXPECT_EQ(f.Height, 3);
    ASSERT_EQ(f.Clues.size(), 3u);
    EXPECT_EQ(f.Clues[0].Number, 1);
    EXPECT_EQ(f.Clues[2].Number, 2);  // TRY down, in the cell numbered 2
}

TEST(ExportPuzzle, RefusesWhatOtherProgramsWouldReadDifferently) {
    // CA across leaves T of the run unanswered; the down run under T has no clue.
    PuzzleSource p = Parse("CAT******\nO*R******\nW*Y******\n" + Blank6 +
                           "a a 1,1 CA Half a pet\na d 1,1 COW Moo-er\n");
    Diagnostics notes;
    ExportPuzzle(p, "T", notes);
    EXPECT_TRUE(Says(notes, true, "clue 'a' across (CA) does not fill a run")) << Messages(notes);
    EXPECT_TRUE(Says(notes, true, "the down run from 1,3 has no clue")) << Messages(notes);
}

TEST(VexalpuzImport, CompilesDirectlyOrPrintsAnEditableSource) {
    tooltest::TempDir d;
    tooltest::Result printed = tooltest::Run(RunVexalpuz, {"import", Fixtures + "mini.ipuz"});
    ASSERT_EQ(printed.Status, 0) << printed.Err;
    EXPECT_NE(printed.Out.find("# Title: Tiny & tidy\n"), std::string::npos) << printed.Out;
    tooltest::Spit(d.Path / "vexal20.txt", printed.Out);

    tooltest::Result compiled =
        tooltest::Run(RunVexalpuz, {"import", Fixtures + "mini.ipuz", "-n", "21", "-o", d.Path.string()});
    ASSERT_EQ(compiled.Status, 0) << compiled.Err;
    ASSERT_EQ(tooltest::Run(RunVexalpuz, {"compile", (d.Path / "vexal20.txt").string(), "-o", d.Path.string()}).Status, 0);
    EXPECT_EQ(Slurp(d.Path / "vexal21.dat"), Slurp(d.Path / "vexal20.dat"));
    EXPECT_EQ(Slurp(d.Path / "vexal21.ix"), Slurp(d.Path / "vexal20.ix"));

    tooltest::Result refused =
        tooltest::Run(RunVexalpuz, {"import", Fixtures + "scrambled.puz", "-n", "22", "-o", d.Path.string()});
    EXPECT_EQ(refused.Status, 1);
    EXPECT_NE(refused.Err.find("scrambled"), std::string::npos) << refused.Err;
    EXPECT_FALSE(std::filesystem::exists(d.Path / "vexal22.ix"));

    tooltest::Spit(d.Path / "notes.txt", "just text\n");
    tooltest::Result unknown = tooltest::Run(RunVexalpuz, {"import", (d.Path / "notes.txt").string()});
    EXPECT_EQ(unknown.Status, 1);
    EXPECT_NE(unknown.Err.find("neither an Across Lite .puz nor an ipuz puzzle"), std::string::npos);
}

TEST(VexalpuzExport, WritesEachNamedFormatAndRefusesOthers) {
    tooltest::TempDir d;
    ASSERT_EQ(tooltest::Run(RunVexalpuz, {"import", Fixtures + "mini.puz", "-n", "3", "-o", d.Path.string()}).Status, 0);
    std::string puz = (d.Path / "out.puz").string();
    std::string ipuz = (d.Path / "out.ipuz").string();
    tooltest::Result r =
        tooltest::Run(RunVexalpuz, {"export", d.Path.string(), "3", "-t", "Mini", puz, ipuz});
    ASSERT_EQ(r.Status, 0) << r.Err;
    Diagnostics notes;
    std::optional<ForeignPuzzle> back = ReadPuz(std::vector<std::uint8_t>(Bytes("mini.puz")), notes);
    std::string again = Slurp(puz);
    std::optional<ForeignPuzzle> mine = ReadPuz(std::vector<std::uint8_t>(again.begin(), again.end()), notes);
    ASSERT_TRUE(back && mine) << Messages(notes);
    EXPECT_EQ(mine->Title, "Mini");
    EXPECT_EQ(mine->Cells, back->Cells);
    ASSERT_EQ(mine->Clues.size(), back->Clues.size());
    for (std::size_t k = 0; k < back->Clues.size(); ++k) EXPECT_EQ(mine->Clues[k].Text, back->Clues[k].Text);
    EXPECT_TRUE(ReadIpuz(Slurp(ipuz), notes)) << Messages(notes);

    EXPECT_EQ(tooltest::Run(RunVexalpuz, {"export", d.Path.string(), "3", (d.Path / "out.pdf").string()}).Status, 2);
    EXPECT_EQ(tooltest::Run(RunVexalpuz, {"export", d.Path.string(), "3"}).Status, 2);
    EXPECT_EQ(tooltest::Run(RunVexalpuz, {"export", d.Path.string(), "4", puz}).Status, 1);  // no such pair
}

}  // namespace
