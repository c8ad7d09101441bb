// The compiler's commands on real files: the bytes it writes, what it refuses, and printing a
// pair back as a source that compiles to the same bytes.
#include "vexalpuz_cli.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tools/tool_files.h"

namespace fs = std::filesystem;

namespace {

using tooltest::Slurp;
using tooltest::Spit;
using tooltest::TempDir;

// A counted text as the records hold it: the length byte, then the text.
std::string Counted(const std::string& text) {
    return std::string(1, static_cast<char>(text.size())) + text;
}

tooltest::Result Vexalpuz(const std::vector<std::string>& args) { return tooltest::Run(RunVexalpuz, args); }
using Result = tooltest::Result;

const std::string Rows =
    "CAT******\nO*R******\nW*Y******\n*********\n*********\n*********\n*********\n*********\n******"
    "***\n";
const std::string Small = Rows +
                          "a across 1,1 CAT Pet that purrs\na down   1,1 COW Farm animal that "
                          "moos\nb down   1,3 TRY Attempt\n";

TEST(Vexalpuz, CompileWritesTheGridAndClueRecordsByteForByte) {
    TempDir d;
    Spit(d.Path / "small.txt", Small);
    Result r =
        Vexalpuz({"compile", (d.Path / "small.txt").string(), "-o", d.Path.string(), "-n", "7"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Err, "");

    std::string grid = Slurp(d.Path / "vexal7.ix");
    ASSERT_EQ(grid.size(), 81u);
    for (int row = 1; row <= 9; ++row) {
        for (int col = 1; col <= 9; ++col) {
            char drawn = Rows[static_cast<std::size_t>((row - 1) * 10 + (col - 1))];
            EXPECT_EQ(grid[static_cast<std::size_t>((row - 1) * 9 + (col - 1))],
                      drawn == '*' ? 1 : 0)
                << row << "," << col;
        }
    }

    std::string dat = Slurp(d.Path / "vexal7.dat");
    ASSERT_EQ(dat.size(), 3u * 64u);
    auto rec = [&](int k) { return dat.substr(static_cast<std::size_t>(k) * 64, 64); };
    std::string first = rec(0);
    EXPECT_EQ(first[0], 1);                                             // across
    EXPECT_EQ(first.substr(1, 4), std::string("\x01\x00\x01\x00", 4));  // row 1, column 1
    EXPECT_EQ(first.substr(5, 2), Counted("a"));
    EXPECT_EQ(first[7], 14);
    EXPECT_EQ(first.substr(8, 14), "Pet that purrs");
    EXPECT_EQ(first.substr(22, 31), std::string(31, '\0'));
    EXPECT_EQ(first.substr(53, 4), Counted("CAT"));
    EXPECT_EQ(first.substr(57, 6), std::string(6, '\0'));
    EXPECT_EQ(first[63], 0);  // unsolved

    EXPECT_EQ(rec(1)[0], 0);  // down
    std::string third = rec(2);
    EXPECT_EQ(third.substr(1, 4),
              std::string("\x01\x00\x03\x00", 4));  // row 1, column 3, low byte first
    EXPECT_EQ(third.substr(5, 2), Counted("b"));
    EXPECT_EQ(third.substr(53, 4), Counted("TRY"));
}

TEST(Vexalpuz, TakesThePuzzleNumberFromTheFileName) {
    TempDir d;
    Spit(d.Path / "vexal12.txt", Small);
    Spit(d.Path / "notes.txt", Small);
    EXPECT_EQ(
        Vexalpuz({"compile", (d.Path / "vexal12.txt").string(), "-o", d.Path.string()}).Status, 0);
    EXPECT_TRUE(fs::exists(d.Path / "vexal12.ix"));
    EXPECT_TRUE(fs::exists(d.Path / "vexal12.dat"));

    Result none = Vexalpuz({"compile", (d.Path / "notes.txt").string(), "-o", d.Path.string()});
    EXPECT_EQ(none.Status, 1);
    EXPECT_NE(none.Err.find("give it with -n"), std::string::npos) << none.Err;

    Result high =
        Vexalpuz({"compile", (d.Path / "vexal12.txt").string(), "-o", d.Path.string(), "-n", "51"});
    EXPECT_EQ(high.Status, 1);
    EXPECT_NE(high.Err.find("cannot be chosen"), std::string::npos) << high.Err;
    EXPECT_FALSE(fs::exists(d.Path / "vexal51.ix"));
}

TEST(Vexalpuz, RefusesABadSourceAndWritesNothing) {
    TempDir d;
    std::string src = (d.Path / "vexal3.txt").string();
    Spit(src, Rows + "a across 1,1 CAT Pet\na down 1,1 DOG Pet\nb down 1,3 TRY Attempt\n");
    Result r = Vexalpuz({"compile", src, "-o", d.Path.string()});
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(r.Err.find(src + ":11: error: DOG puts 'D' at 1,1"), std::string::npos) << r.Err;
    EXPECT_FALSE(fs::exists(d.Path / "vexal3.ix"));
    EXPECT_FALSE(fs::exists(d.Path / "vexal3.dat"));

    EXPECT_EQ(Vexalpuz({"check", src}).Status, 1);
    EXPECT_EQ(Vexalpuz({"compile", (d.Path / "missing5.txt").string()}).Status, 1);
    EXPECT_EQ(Vexalpuz({"compile"}).Status, 2);
    EXPECT_EQ(Vexalpuz({"frobnicate", src}).Status, 2);
}

TEST(Vexalpuz, WarnsAndStillCompiles) {
    TempDir d;
    std::string src = (d.Path / "vexal4.txt").string();
    Spit(src, Rows + "a across 1,1 CAT " + std::string(40, 'x') +
                  "\na down 1,1 COW Moo\n3 down 1,3 TRY Attempt\n");
    Result r = Vexalpuz({"compile", src, "-o", d.Path.string()});
    EXPECT_EQ(r.Status, 0);
    EXPECT_NE(r.Err.find(src + ":10: warning: clue text has 40 characters"), std::string::npos)
        << r.Err;
    EXPECT_NE(r.Err.find(src + ":12: warning: label '3'"), std::string::npos) << r.Err;
    EXPECT_TRUE(fs::exists(d.Path / "vexal4.dat"));
}

TEST(Vexalpuz, PrintedSourceCompilesToTheSameBytes) {
    TempDir a, b;
    std::string shipped = std::string(VEXAL_PUZZLES) + "/vexal1.txt";
    ASSERT_EQ(Vexalpuz({"compile", shipped, "-o", a.Path.string()}).Status, 0);

    Result printed = Vexalpuz({"print", a.Path.string(), "1"});
    ASSERT_EQ(printed.Status, 0);
    EXPECT_EQ(printed.Err, "");  // nothing lost, and the checker has nothing to say
    Spit(b.Path / "vexal1.txt", printed.Out);
    ASSERT_EQ(Vexalpuz({"compile", (b.Path / "vexal1.txt").string(), "-o", b.Path.string()}).Status,
              0);

    EXPECT_EQ(Slurp(a.Path / "vexal1.ix"), Slurp(b.Path / "vexal1.ix"));
    EXPECT_EQ(Slurp(a.Path / "vexal1.dat"), Slurp(b.Path / "vexal1.dat"));

    // Files brought over from DOS in capitals are found either way.
    fs::rename(a.Path / "vexal1.ix", a.Path / "VEXAL1.IX");
    fs::rename(a.Path / "vexal1.dat", a.Path / "VEXAL1.DAT");
    auto body = [](const std::string& s) { return s.substr(s.find("\n\n")); };  // past the heading
    EXPECT_EQ(body(Vexalpuz({"print", a.Path.string(), "1"}).Out), body(printed.Out));
    Result byFile = Vexalpuz({"print", (a.Path / "VEXAL1.DAT").string()});
    EXPECT_EQ(byFile.Status, 0) << byFile.Err;
    EXPECT_EQ(body(byFile.Out), body(printed.Out));
}

TEST(Vexalpuz, PrintTellsWhatASourceCannotHold) {
    TempDir d;
    std::string grid(81, '\x01');
    grid[0] = 0;
    grid[1] = 2;  // open, but not as a compiled grid writes it
    std::string rec(64, '\0');
    rec[0] = 5;  // a direction the game lists nowhere
    rec[1] = 1;
    rec[3] = 1;
    rec[5] = 1;
    rec[6] = ' ';  // a label that cannot stand in a clue line
    rec[7] = 5;
    rec.replace(8, 5, " Pet ");
    rec[53] = 2;
    rec.replace(54, 2, "AB");
    rec[63] = 1;  // solved
    Spit(d.Path / "vexal9.ix", grid);
    std::string down(64, '\0');  // crosses a block: the checker speaks up about the printed text
    down[1] = 1;
    down[3] = 1;
    down.replace(5, 2, Counted("b"));
    down.replace(7, 4, Counted("Ode"));
    down.replace(53, 3, Counted("AZ"));
    Spit(d.Path / "vexal9.dat", rec + down + "xyz");

    Result r = Vexalpuz({"print", d.Path.string(), "9"});
    EXPECT_EQ(r.Status, 0);
    for (const char* note : {"1 grid bytes other than 0 and 1", "last 3 bytes of the clue file",
                             "direction byte 5 is written as across", "marked solved",
                             "label is written as '?'", "blanks at its ends are dropped",
                             "vexal9 as printed:16: error: letter 2 of AZ falls on a block"}) {
        EXPECT_NE(r.Err.find(note), std::string::npos) << note << "\n" << r.Err;
    }
    EXPECT_NE(r.Out.find("AB*******"), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("?  across  1,1"), std::string::npos) << r.Out;

    Spit(d.Path / "vexal9.ix", std::string(80, '\0'));
    Result shortGrid = Vexalpuz({"print", d.Path.string(), "9"});
    EXPECT_EQ(shortGrid.Status, 1);
    EXPECT_NE(shortGrid.Err.find("the grid file has 80 bytes"), std::string::npos) << shortGrid.Err;
    EXPECT_EQ(Vexalpuz({"print", d.Path.string(), "8"}).Status, 1);
}

}  // namespace
