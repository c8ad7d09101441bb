// Every puzzle that ships with the game passes the compiler without a word, fills the numbers 1
// to 50 of the menu, names its clues a, b, c... in reading order of their first cells, differs from
// the others, and comes back byte for byte from its own export as .puz and as ipuz.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>

#include "foreign_puzzle.h"
#include "ipuz_file.h"
#include "puz_file.h"
#include "puzzle_check.h"
#include "puzzle_files.h"
#include "puzzle_source.h"

namespace fs = std::filesystem;

namespace {

std::map<int, fs::path> ShippedSources() {
    std::map<int, fs::path> found;
    for (const fs::directory_entry& e : fs::directory_iterator(VEXAL_PUZZLES)) {
        std::string name = e.path().filename().string();
        if (name.rfind("vexal", 0) == 0 && e.path().extension() == ".txt") {
            found[std::stoi(name.substr(5))] = e.path();
        }
    }
    return found;
}

PuzzleSource Load(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Diagnostics d;
    return ParseSource(text, d);
}

TEST(ShippedPuzzles, FillEveryNumberTheMenuOffers) {
    std::map<int, fs::path> sources = ShippedSources();
    ASSERT_EQ(sources.size(), static_cast<std::size_t>(LastPuzzle));
    int expected = 1;
    for (const auto& [n, path] : sources) EXPECT_EQ(n, expected++) << path;
}

TEST(ShippedPuzzles, PassTheCheckerWithoutErrorsOrWarnings) {
    for (const auto& [n, path] : ShippedSources()) {
        std::ifstream in(path, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        Diagnostics d;
        PuzzleSource p = ParseSource(text, d);
        if (!HasErrors(d)) d = CheckPuzzle(p);
        for (const Diagnostic& x : d) ADD_FAILURE() << path << ":" << x.Line << ": " << x.Message;

        // Labels: lower-case letters given out in reading order of the first cells.
        std::map<int, std::set<std::string>> labelsByCell;
        for (const SourceClue& c : p.Clues) labelsByCell[c.Row * 10 + c.Column].insert(c.Label);
        char next = 'a';
        for (const auto& [cell, labels] : labelsByCell) {
            EXPECT_EQ(labels, std::set<std::string>{std::string(1, next)})
                << path << ": clues at " << cell / 10 << "," << cell % 10;
            ++next;
        }
        EXPECT_LE(next, 'z' + 1) << path;
    }
}

TEST(ShippedPuzzles, AreAllDifferent) {
    std::map<std::string, fs::path> grids;
    std::map<std::string, fs::path> titles;
    for (const auto& [n, path] : ShippedSources()) {
        PuzzleSource p = Load(path);
        auto [grid, fresh] = grids.try_emplace(std::string(p.Cells.begin(), p.Cells.end()), path);
        EXPECT_TRUE(fresh) << path << " has the solution of " << grid->second;
        std::ifstream in(path);
        std::string title;
        std::getline(in, title);
        auto [other, new_title] = titles.try_emplace(title.substr(title.find(':') + 1), path);
        EXPECT_TRUE(new_title) << path << " has the title of " << other->second;
    }
}

TEST(ShippedPuzzles, ComeBackFromTheirExportsByteForByte) {
    for (const auto& [n, path] : ShippedSources()) {
        PuzzleFileBytes original = BuildPuzzleFiles(Load(path));
        Diagnostics notes;
        PuzzleSource fromPair = ReadPuzzleFiles(original.Grid, original.Clues, notes);
        ForeignPuzzle exported = ExportPuzzle(fromPair, "Vexal puzzle " + std::to_string(n), notes);
        ASSERT_FALSE(HasErrors(notes)) << path;

        std::vector<std::uint8_t> puz = WritePuz(exported, notes);
        std::optional<ForeignPuzzle> viaPuz = ReadPuz(puz, notes);
        std::optional<ForeignPuzzle> viaIpuz = ReadIpuz(WriteIpuz(exported), notes);
        ASSERT_TRUE(viaPuz && viaIpuz) << path;
        for (const auto& [format, foreign] : {std::pair{".puz", &*viaPuz}, std::pair{".ipuz", &*viaIpuz}}) {
            Diagnostics d;
            PuzzleSource imported = ImportPuzzle(*foreign, d);
            // Through the source text, as a sysop would edit it.
            PuzzleSource source = ParseSource(FormatSource(imported, {}), d);
            ASSERT_FALSE(HasErrors(d)) << path << format;
            PuzzleFileBytes back = BuildPuzzleFiles(source);
            EXPECT_EQ(back.Grid, original.Grid) << path << format;
            EXPECT_EQ(back.Clues, original.Clues) << path << format;
        }
    }
}

}  // namespace
