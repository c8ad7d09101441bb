// A puzzle as a person writes it in a text editor, and the reading and writing of that text.
//
// A source is nine grid lines followed by one line per clue; blank lines and lines whose first
// visible character is '#' are comments. A grid line has nine cells: '*' for a block, a letter
// for an open cell holding that letter of the solution, '.' for an open cell whose letter comes
// from the answers. A clue line is
//
//     label  direction  row,column  answer  clue text
//
// with the direction written across, down, a or d (any case), the start cell as row,column
// (1 to 9, row 1 at the top), the answer in letters of either case and the clue text running
// to the end of the line. Clues become records in the order they are written, and saved games
// refer to clues by that position.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

inline constexpr char SourceBlock = '*';
inline constexpr char SourceOpen = '.';
inline constexpr char SourceComment = '#';

struct SourceClue {
    int Line = 0;  // line of the source it was read from (0: not read from a source)
    bool Across = true;
    int Row = 0;  // start cell, 1..9 in a well-formed puzzle
    int Column = 0;
    std::string Label;
    std::string Answer;
    std::string ClueText;
};

struct PuzzleSource {
    std::array<char, 81> Cells{};    // cell (r, c) at (r - 1) * 9 + (c - 1): block, open or letter
    std::array<int, 9> GridLines{};  // the source line of each grid row
    std::vector<SourceClue> Clues;
};

struct Diagnostic {
    bool Error = true;  // false: a warning, the puzzle still compiles
    int Line = 0;       // 0: the puzzle as a whole
    std::string Message;
};
using Diagnostics = std::vector<Diagnostic>;

bool HasErrors(const Diagnostics& diagnostics);

// Reads a source; faults of form (a bad grid line, a clue line missing a field) are reported
// here, everything about the puzzle's content by CheckPuzzle.
PuzzleSource ParseSource(std::string_view text, Diagnostics& diagnostics);

// Writes a puzzle as source text that ParseSource reads back to the same puzzle. The heading
// lines are written as comments above the grid.
std::string FormatSource(const PuzzleSource& puzzle, const std::vector<std::string>& heading);
