#include "puzzle_check.h"

#include <algorithm>
#include <map>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "game/game_state.h"
#include "game/puzzle_records.h"

namespace {

constexpr std::size_t LabelField = decltype(ClueRecord::Label)::Capacity;
constexpr std::size_t ClueTextField = decltype(ClueRecord::ClueText)::Capacity;
constexpr std::size_t AnswerField = decltype(ClueRecord::Answer)::Capacity;

std::string CellName(int r, int c) { return std::to_string(r) + "," + std::to_string(c); }
int CellIndex(int r, int c) { return (r - 1) * 9 + (c - 1); }
bool InGrid(int r, int c) { return r >= 1 && r <= 9 && c >= 1 && c <= 9; }
const char* DirectionName(bool across) { return across ? "across" : "down"; }

// Where a letter in a cell came from, for the message when another one disagrees.
struct Placed {
    char Letter;
    int Line;
    std::string From;
};

struct Board {
    const PuzzleSource& Puzzle;
    std::array<std::optional<Placed>, 81> Letters;
    std::array<bool, 81> CoveredAcross{};
    std::array<bool, 81> CoveredDown{};

    bool Open(int r, int c) const {
        return InGrid(r, c) && Puzzle.Cells[CellIndex(r, c)] != SourceBlock;
    }
};

void CheckLabel(const SourceClue& clue, Diagnostics& out) {
    const std::string& label = clue.Label;
    if (label.size() != LabelField) {
        out.push_back({true, clue.Line,
                       label.empty() ? std::string("the clue has no label")
                                     : "label '" + label + "' is longer than one character"});
        return;
    }
    char c = label[0];
    auto u = static_cast<unsigned char>(c);
    if (c >= 'A' && c <= 'Z') {
        out.push_back(
            {true, clue.Line,
             "label '" + label +
                 "' is a capital; keys are turned to lower case, so it could never be chosen"});
    } else if (u <= ' ' || u == 127) {
        out.push_back({true, clue.Line, "the label is not a visible character"});
    } else if (c == SourceComment) {
        out.push_back({true, clue.Line, "label '#' would start a comment in a source"});
    } else if (c >= '1' && c <= '4') {
        out.push_back(
            {false, clue.Line,
             "label '" + label +
                 "' is also a command key on the play screen (1 across, 2 down, 3 save, 4 quit)"});
    } else if (c == '!') {
        out.push_back(
            {false, clue.Line,
             "label '!' is the game's 'no key' mark; the clue still works, but avoid it"});
    }
}

void CheckAnswer(const SourceClue& clue, Diagnostics& out) {
    const std::string& a = clue.Answer;
    if (a.empty()) {
        out.push_back({true, clue.Line, "the clue has no answer"});
        return;
    }
    if (a.size() > AnswerField) {
        out.push_back({true, clue.Line,
                       "answer " + a + " has " + std::to_string(a.size()) + " letters; at most " +
                           std::to_string(AnswerField) + " fit"});
    }
    for (char c : a) {
        if (c < 'A' || c > 'Z') {
            out.push_back({true, clue.Line,
                           "answer " + a + " holds '" + std::string(1, c) +
                               "'; answers are letters A to Z only"});
            break;
        }
    }
}

void CheckClueText(const SourceClue& clue, Diagnostics& out) {
    const std::string& t = clue.ClueText;
    if (t.empty()) {
        out.push_back({true, clue.Line, "the clue has no text"});
        return;
    }
    if (t.size() > ClueTextField) {
        out.push_back({true, clue.Line,
                       "clue text has " + std::to_string(t.size()) +
                           " characters; the record holds " + std::to_string(ClueTextField)});
    } else if (t.size() > ClueLineWidth) {
        out.push_back({false, clue.Line,
                       "clue text has " + std::to_string(t.size()) + " characters; beyond " +
                           std::to_string(ClueLineWidth) + " it runs into the grid on screen"});
    }
    bool control = false;
    bool beyondAscii = false;
    for (char c : t) {
        auto u = static_cast<unsigned char>(c);
        control = control || u < ' ' || u == 127;
        beyondAscii = beyondAscii || u > 127;
    }
    if (control) out.push_back({true, clue.Line, "clue text holds a control character"});
    if (beyondAscii) {
        out.push_back(
            {false, clue.Line,
             "clue text holds bytes beyond ASCII; the game shows them as PC code-page characters"});
    }
}

void CheckCounts(const PuzzleSource& p, Diagnostics& out) {
    std::size_t across = 0;
    std::size_t down = 0;
    for (std::size_t k = 0; k < p.Clues.size(); ++k) {
        const SourceClue& c = p.Clues[k];
        if (k == ClueTableSize) {
            out.push_back({true, c.Line,
                           "a puzzle holds at most " + std::to_string(ClueTableSize) + " clues"});
        }
        std::size_t& n = c.Across ? across : down;
        if (++n == ListRows + 1) {
            out.push_back({true, c.Line,
                           "at most " + std::to_string(ListRows) + " " + DirectionName(c.Across) +
                               " clues fit the clue list"});
        }
    }
}

// A label names one cell: only an across and a down clue starting there may share it.
void CheckSharing(const PuzzleSource& p, Diagnostics& out) {
    std::map<std::string, const SourceClue*> byLabel;
    std::map<std::tuple<bool, int, int>, const SourceClue*> byStart;
    for (const SourceClue& c : p.Clues) {
        auto [start, fresh] = byStart.try_emplace({c.Across, c.Row, c.Column}, &c);
        if (!fresh) {
            out.push_back({true, c.Line,
                           std::string("another ") + DirectionName(c.Across) + " clue starts at " +
                               CellName(c.Row, c.Column) + " (line " +
                               std::to_string(start->second->Line) + ")"});
        }
        if (c.Label.empty()) continue;
        auto [first, added] = byLabel.try_emplace(c.Label, &c);
        const SourceClue& f = *first->second;
        if (!added && (f.Row != c.Row || f.Column != c.Column)) {
            out.push_back({true, c.Line,
                           "label '" + c.Label + "' is already used for the clue at " +
                               CellName(f.Row, f.Column) + " (line " + std::to_string(f.Line) +
                               "); only clues starting in the same cell may share a label"});
        }
    }
}

void PlaceLetters(const SourceClue& clue, Board& b, Diagnostics& out) {
    if (!InGrid(clue.Row, clue.Column)) {
        out.push_back({true, clue.Line,
                       "start cell " + CellName(clue.Row, clue.Column) +
                           " is outside the grid (rows and columns 1 to 9)"});
        return;
    }
    const std::string& a = clue.Answer;
    int dr = clue.Across ? 0 : 1;
    int dc = clue.Across ? 1 : 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        int r = clue.Row + dr * static_cast<int>(i);
        int c = clue.Column + dc * static_cast<int>(i);
        if (!InGrid(r, c)) {
            out.push_back({true, clue.Line,
                           "answer " + a + " runs off the grid after " + std::to_string(i) +
                               (i == 1 ? " letter" : " letters")});
            return;
        }
        if (!b.Open(r, c)) {
            out.push_back({true, clue.Line,
                           "letter " + std::to_string(i + 1) + " of " + a +
                               " falls on a block at " + CellName(r, c)});
            continue;
        }
        int at = CellIndex(r, c);
        (clue.Across ? b.CoveredAcross : b.CoveredDown)[at] = true;
        char letter = a[i];
        if (letter < 'A' || letter > 'Z') continue;
        std::optional<Placed>& there = b.Letters[at];
        if (!there) {
            there = Placed{letter, clue.Line, a};
        } else if (there->Letter != letter) {
            out.push_back({true, clue.Line,
                           a + " puts '" + std::string(1, letter) + "' at " + CellName(r, c) +
                               " where " + there->From + " (line " + std::to_string(there->Line) +
                               ") has '" + std::string(1, there->Letter) + "'"});
        }
    }
}

// An answer should fill a whole run of open cells, as in any crossword: a caller reading the
// grid takes an open cell next to an answer's ends to be part of it.
void CheckAnswerFillsRun(const SourceClue& clue, const Board& b, Diagnostics& out) {
    if (!InGrid(clue.Row, clue.Column) || clue.Answer.empty()) return;
    int dr = clue.Across ? 0 : 1;
    int dc = clue.Across ? 1 : 0;
    int n = static_cast<int>(clue.Answer.size());
    int br = clue.Row - dr, bc = clue.Column - dc;
    int ar = clue.Row + dr * n, ac = clue.Column + dc * n;
    if (b.Open(br, bc)) {
        out.push_back({false, clue.Line,
                       clue.Answer + " starts inside a run of open cells (" + CellName(br, bc) +
                           " before it is open)"});
    }
    if (InGrid(ar - dr, ac - dc) && b.Open(ar, ac)) {
        out.push_back({false, clue.Line,
                       clue.Answer + " stops inside a run of open cells (" + CellName(ar, ac) +
                           " after it is open)"});
    }
}

// Runs of two or more open cells that no answer in their direction touches.
void CheckRunsCovered(const Board& b, bool across, Diagnostics& out) {
    const auto& covered = across ? b.CoveredAcross : b.CoveredDown;
    for (int line = 1; line <= 9; ++line) {
        int pos = 1;
        while (pos <= 9) {
            auto cell = [&](int k) { return across ? CellIndex(line, k) : CellIndex(k, line); };
            auto open = [&](int k) { return across ? b.Open(line, k) : b.Open(k, line); };
            if (!open(pos)) {
                ++pos;
                continue;
            }
            int start = pos;
            bool touched = false;
            for (; pos <= 9 && open(pos); ++pos) {
                if (covered[cell(pos)]) touched = true;
            }
            int length = pos - start;
            if (length >= 2 && !touched) {
                int r = across ? line : start;
                int c = across ? start : line;
                out.push_back({false, b.Puzzle.GridLines[r - 1],
                               std::string("the ") + DirectionName(across) + " run of " +
                                   std::to_string(length) + " open cells from " + CellName(r, c) +
                                   " has no " + DirectionName(across) + " answer"});
            }
        }
    }
}

// A caller reading the grid expects one crossword: open cells that no path of open cells joins
// to the rest make a second puzzle with no crossing letters to help.
void CheckConnected(const Board& b, Diagnostics& out) {
    std::array<int, 81> part{};  // 0: not reached yet
    int parts = 0;
    for (int start = 0; start < 81; ++start) {
        if (part[start] != 0 || !b.Open(start / 9 + 1, start % 9 + 1)) continue;
        ++parts;
        std::vector<int> todo{start};
        part[start] = parts;
        int size = 0;
        while (!todo.empty()) {
            int at = todo.back();
            todo.pop_back();
            ++size;
            int r = at / 9 + 1, c = at % 9 + 1;
            for (auto [dr, dc] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}}) {
                if (b.Open(r + dr, c + dc) && part[CellIndex(r + dr, c + dc)] == 0) {
                    part[CellIndex(r + dr, c + dc)] = parts;
                    todo.push_back(CellIndex(r + dr, c + dc));
                }
            }
        }
        if (parts > 1) {
            int r = start / 9 + 1, c = start % 9 + 1;
            out.push_back({false, b.Puzzle.GridLines[r - 1],
                           "the " + std::to_string(size) + " open cells joined to " +
                               CellName(r, c) + " are not connected to the rest of the grid"});
        }
    }
}

// One- and two-letter answers are the weak spots of a grid: they are seldom real words with a
// fair clue, and a 9 by 9 grid always has room to avoid them.
void CheckShortAnswer(const SourceClue& clue, Diagnostics& out) {
    if (clue.Answer.empty() || clue.Answer.size() >= 3) return;
    out.push_back({false, clue.Line,
                   "answer " + clue.Answer + " has " + std::to_string(clue.Answer.size()) +
                       (clue.Answer.size() == 1 ? " letter" : " letters") +
                       "; answers of 3 letters or more make a better grid"});
}

void CheckDuplicateAnswers(const PuzzleSource& p, Diagnostics& out) {
    std::map<std::string, int> firstLine;
    for (const SourceClue& c : p.Clues) {
        if (c.Answer.empty()) continue;
        auto [first, fresh] = firstLine.try_emplace(c.Answer, c.Line);
        if (!fresh) {
            out.push_back({false, c.Line,
                           "answer " + c.Answer + " is also the answer on line " +
                               std::to_string(first->second)});
        }
    }
}

}  // namespace

Diagnostics CheckPuzzle(const PuzzleSource& p) {
    Diagnostics out;
    Board b{p, {}};
    for (int r = 1; r <= 9; ++r) {
        for (int c = 1; c <= 9; ++c) {
            char ch = p.Cells[CellIndex(r, c)];
            if (ch >= 'A' && ch <= 'Z') {
                b.Letters[CellIndex(r, c)] = Placed{ch, p.GridLines[r - 1], "the grid"};
            }
        }
    }
    CheckCounts(p, out);
    CheckSharing(p, out);
    for (const SourceClue& clue : p.Clues) {
        CheckLabel(clue, out);
        CheckAnswer(clue, out);
        CheckClueText(clue, out);
        PlaceLetters(clue, b, out);
        CheckAnswerFillsRun(clue, b, out);
        CheckShortAnswer(clue, out);
    }
    CheckDuplicateAnswers(p, out);
    for (int r = 1; r <= 9; ++r) {
        for (int c = 1; c <= 9; ++c) {
            int at = CellIndex(r, c);
            if (b.Open(r, c) && !b.CoveredAcross[at] && !b.CoveredDown[at]) {
                out.push_back({true, p.GridLines[r - 1],
                               "open cell " + CellName(r, c) + " is covered by no answer"});
            }
        }
    }
    CheckRunsCovered(b, true, out);
    CheckRunsCovered(b, false, out);
    CheckConnected(b, out);
    std::stable_sort(out.begin(), out.end(),
                     [](const Diagnostic& x, const Diagnostic& y) { return x.Line < y.Line; });
    return out;
}
