// The rules a puzzle must keep before it is compiled: what the game's files and screen can
// hold, and what makes it a crossword a caller can solve.
#pragma once

#include "puzzle_source.h"

inline constexpr std::size_t ListRows = 20;       // rows of the clue list on the play screen
inline constexpr std::size_t ClueLineWidth = 38;  // clue text that fits beside the grid
inline constexpr int FirstPuzzle = 1;              // the puzzle numbers the game's menu offers
inline constexpr int LastPuzzle = 50;

// Errors: answers that leave the grid or cross a block, letters that disagree, labels that are
// capitals, longer than one character or shared by clues starting in different cells, fields
// too long for their records, too many clues, open cells no answer covers. Warnings: clue texts
// that run into the grid, labels that are also command keys, answers that do not fill their
// run of open cells and runs that no answer covers.
Diagnostics CheckPuzzle(const PuzzleSource& puzzle);
