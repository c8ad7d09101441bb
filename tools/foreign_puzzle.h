// A crossword as other crossword programs keep it (Across Lite .puz, ipuz), and its conversion
// to and from a Vexal puzzle.
//
// Other programs number the cells that start a word and derive each word from the grid; the
// game names each clue by a key and stores its answer. Importing gives the start cells the
// labels a..z, then 5..9 and 0, in reading order (1 to 4 are the play screen's commands);
// exporting numbers them 1, 2, 3... in the same order.
#pragma once

#include <string>
#include <vector>

#include "puzzle_source.h"

struct ForeignClue {
    bool Across = true;
    int Row = 0;  // start cell, counted from 0 at the top left
    int Column = 0;
    int Number = 0;
    std::string Text;  // UTF-8
};

struct ForeignPuzzle {
    int Width = 0;
    int Height = 0;
    // Width * Height cells row by row: empty for a block, else the cell's solution in capitals
    // (more than one character is a rebus cell).
    std::vector<std::string> Cells;
    std::vector<ForeignClue> Clues;  // across clues first, each direction in reading order
    std::string Title, Author, Copyright, Notes;  // UTF-8

    const std::string& Cell(int r, int c) const { return Cells[static_cast<std::size_t>(r * Width + c)]; }
    bool Open(int r, int c) const {
        return r >= 0 && c >= 0 && r < Height && c < Width && !Cell(r, c).empty();
    }
};

// The cells that start a word of two or more letters, numbered in reading order, with one clue
// slot for each word (across before down in the same cell): how .puz files pair clues with the
// grid, and what ipuz readers assume when a puzzle carries no numbers.
std::vector<ForeignClue> NumberedWords(const ForeignPuzzle& puzzle);

// The letters of the word that starts at the clue's cell, up to a block or the edge.
std::string WordAt(const ForeignPuzzle& puzzle, const ForeignClue& clue);

// A foreign puzzle as a Vexal source: the grid at the top left of the 9 by 9 board, the rest
// blocks. Refused (errors) when it does not fit the game: a larger grid, a rebus or a cell that
// is not a letter, more than 40 clues or more start cells than labels, a clue longer than its
// field. Characters the PC cannot show are written as '?', with a warning.
PuzzleSource ImportPuzzle(const ForeignPuzzle& puzzle, Diagnostics& notes);

// A Vexal puzzle in the form other programs read. Blocks-only rows at the bottom and columns at
// the right are left out, so that an imported smaller grid goes back at its own size. Refused
// when another program would read different words from the grid: an answer that does not fill
// its run of open cells, or a run of two or more cells with no clue.
ForeignPuzzle ExportPuzzle(const PuzzleSource& puzzle, const std::string& title, Diagnostics& notes);

// Text conversions between the PC code page of the game's files and the UTF-8 and ISO 8859-1 of
// other programs. A character the target lacks becomes '?' and sets lost.
std::string Cp437ToUtf8(const std::string& text);
std::string Utf8ToCp437(const std::string& text, bool& lost);
std::string Latin1ToUtf8(const std::string& text);
std::string Utf8ToLatin1(const std::string& text, bool& lost);
void AppendUtf8(std::string& out, char32_t codePoint);
