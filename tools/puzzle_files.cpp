#include "puzzle_files.h"

#include <algorithm>
#include <string>

#include "game/puzzle_records.h"

namespace {

bool Blank(char c) { return c == ' ' || c == '\t'; }
bool Control(char c) {
    auto u = static_cast<unsigned char>(c);
    return u < ' ' || u == 127;
}

// A label or an answer is one word of a clue line: blanks and control characters cannot stand
// in it, and an empty one would shift the words after it.
std::string AsWord(std::string_view field, const std::string& what, Diagnostics& notes) {
    std::string word(field);
    bool changed = word.empty();
    if (word.empty()) word = "?";
    for (char& c : word) {
        if (Blank(c) || Control(c)) {
            c = '?';
            changed = true;
        }
    }
    if (changed) notes.push_back({false, 0, what + " is written as '" + word + "'"});
    return word;
}

std::string AsClueText(std::string_view field, const std::string& what, Diagnostics& notes) {
    std::string text(field);
    std::size_t first = 0;
    while (first < text.size() && Blank(text[first])) ++first;
    std::size_t last = text.size();
    while (last > first && Blank(text[last - 1])) --last;
    if (first != 0 || last != text.size()) {
        notes.push_back({false, 0, what + ": blanks at its ends are dropped"});
        text = text.substr(first, last - first);
    }
    if (std::any_of(text.begin(), text.end(), Control)) {
        std::replace_if(text.begin(), text.end(), Control, '?');
        notes.push_back({false, 0, what + ": control characters are written as '?'"});
    }
    return text;
}

}  // namespace

PuzzleFileBytes BuildPuzzleFiles(const PuzzleSource& p) {
    PuzzleFileBytes f;
    f.Grid.resize(GridRecordSize);
    for (std::size_t i = 0; i < GridRecordSize; ++i) {
        f.Grid[i] = p.Cells[i] == SourceBlock ? GridBlock : 0;
    }
    for (const SourceClue& c : p.Clues) {
        ClueRecord r;
        r.Direction = c.Across ? 1 : 0;
        r.Row = static_cast<std::int16_t>(c.Row);
        r.Column = static_cast<std::int16_t>(c.Column);
        r.Label = c.Label;
        r.ClueText = c.ClueText;
        r.Answer = c.Answer;
        r.Solved = 0;
        ClueBytes b = EncodeClue(r);
        f.Clues.insert(f.Clues.end(), b.begin(), b.end());
    }
    return f;
}

PuzzleSource ReadPuzzleFiles(const std::vector<std::uint8_t>& grid,
                             const std::vector<std::uint8_t>& clues, Diagnostics& notes) {
    PuzzleSource p;
    p.Cells.fill(SourceBlock);
    if (grid.size() < GridRecordSize) {
        notes.push_back({true, 0,
                         "the grid file has " + std::to_string(grid.size()) + " bytes; it needs " +
                             std::to_string(GridRecordSize)});
        return p;
    }
    if (grid.size() > GridRecordSize) {
        notes.push_back({false, 0,
                         "the grid file has " + std::to_string(grid.size()) +
                             " bytes; those after the first 81 are not used"});
    }
    int oddBytes = 0;
    for (std::size_t i = 0; i < GridRecordSize; ++i) {
        p.Cells[i] = grid[i] == GridBlock ? SourceBlock : SourceOpen;
        if (grid[i] != 0 && grid[i] != GridBlock) ++oddBytes;
    }
    if (oddBytes > 0) {
        notes.push_back({false, 0,
                         std::to_string(oddBytes) +
                             " grid bytes other than 0 and 1 are written as open cells"});
    }
    if (clues.size() % ClueRecordSize != 0) {
        notes.push_back({false, 0,
                         "the last " + std::to_string(clues.size() % ClueRecordSize) +
                             " bytes of the clue file are not a whole record and are not used"});
    }

    for (std::size_t k = 0; k + ClueRecordSize <= clues.size(); k += ClueRecordSize) {
        ClueBytes bytes;
        std::copy_n(clues.begin() + static_cast<std::ptrdiff_t>(k), ClueRecordSize, bytes.begin());
        ClueRecord r = DecodeClue(bytes);
        std::string what = "clue record " + std::to_string(k / ClueRecordSize + 1);
        SourceClue c;
        c.Across = r.Direction != 0;
        if (r.Direction > 1) {
            notes.push_back({false, 0,
                             what + ": direction byte " + std::to_string(r.Direction) +
                                 " is written as across"});
        }
        if (r.Solved != 0) {
            notes.push_back({false, 0, what + " is marked solved; compiled clues start unsolved"});
        }
        c.Row = r.Row;
        c.Column = r.Column;
        c.Label = AsWord(r.Label.view(), what + "'s label", notes);
        c.Answer = AsWord(r.Answer.view(), what + "'s answer", notes);
        if (std::any_of(c.Answer.begin(), c.Answer.end(),
                        [](char ch) { return ch >= 'a' && ch <= 'z'; })) {
            notes.push_back({false, 0,
                             what + "'s answer " + c.Answer +
                                 " is not in capitals, so the game never accepts it; it is "
                                 "written in capitals"});
        }
        c.ClueText = AsClueText(r.ClueText.view(), what + "'s text", notes);
        p.Clues.push_back(std::move(c));
    }

    // The grid shows the solution: each open cell takes the first answer letter that lands on it.
    for (const SourceClue& c : p.Clues) {
        for (std::size_t i = 0; i < c.Answer.size(); ++i) {
            int row = c.Row + (c.Across ? 0 : static_cast<int>(i));
            int col = c.Column + (c.Across ? static_cast<int>(i) : 0);
            if (row < 1 || row > 9 || col < 1 || col > 9) break;
            char& cell = p.Cells[(row - 1) * 9 + (col - 1)];
            char letter = c.Answer[i];
            if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
            if (cell == SourceOpen && letter >= 'A' && letter <= 'Z') cell = letter;
        }
    }
    return p;
}
