// Every puzzle that ships with the game passes the compiler without a word, is numbered from 1
// without gaps, and names its clues a, b, c... in reading order of their first cells.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>

#include "puzzle_check.h"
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

TEST(ShippedPuzzles, AreNumberedFromOneWithoutGaps) {
    std::map<int, fs::path> sources = ShippedSources();
    ASSERT_GE(sources.size(), 12u);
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

}  // namespace
