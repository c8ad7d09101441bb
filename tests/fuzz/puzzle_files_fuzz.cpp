// Any bytes as a puzzle pair: the first byte says how many of the rest are the grid file, the
// others are the clue file. Every clue record decodes within its fields and encodes back to the
// same record; a pair the printer reports nothing about prints as a source that compiles back.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "game/puzzle_records.h"
#include "puzzle_check.h"
#include "puzzle_files.h"

namespace {

bool Same(const ClueRecord& a, const ClueRecord& b) {
    return a.Direction == b.Direction && a.Row == b.Row && a.Column == b.Column && a.Label.view() == b.Label.view() &&
           a.ClueText.view() == b.ClueText.view() && a.Answer.view() == b.Answer.view() && a.Solved == b.Solved;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::size_t gridSize = std::min<std::size_t>(data[0], size - 1);
    std::vector<std::uint8_t> grid(data + 1, data + 1 + gridSize);
    std::vector<std::uint8_t> clues(data + 1 + gridSize, data + size);

    std::vector<ClueRecord> records;
    for (std::size_t k = 0; k + ClueRecordSize <= clues.size(); k += ClueRecordSize) {
        ClueBytes b;
        std::copy_n(clues.begin() + static_cast<std::ptrdiff_t>(k), ClueRecordSize, b.begin());
        ClueRecord r = DecodeClue(b);
        if (r.Label.size() > 1 || r.ClueText.size() > 45 || r.Answer.size() > 9) std::abort();
        if (!Same(DecodeClue(EncodeClue(r)), r)) std::abort();
        records.push_back(r);
    }

    Diagnostics notes;
    PuzzleSource p = ReadPuzzleFiles(grid, clues, notes);
    if (!notes.empty() || HasErrors(CheckPuzzle(p))) return 0;
    PuzzleFileBytes back = BuildPuzzleFiles(p);
    if (back.Grid != grid || back.Clues.size() != clues.size()) std::abort();
    for (std::size_t k = 0; k < records.size(); ++k) {
        ClueBytes b;
        std::copy_n(back.Clues.begin() + static_cast<std::ptrdiff_t>(k * ClueRecordSize), ClueRecordSize, b.begin());
        if (!Same(DecodeClue(b), records[k])) std::abort();
    }
    return 0;
}
