// A puzzle turned into the game's two files, vexalN.ix (the grid) and vexalN.dat (the clues),
// and an existing pair read back into a puzzle.
#pragma once

#include <cstdint>
#include <vector>

#include "puzzle_source.h"

struct PuzzleFileBytes {
    std::vector<std::uint8_t> Grid;   // 81 bytes: 1 a block, 0 an open cell
    std::vector<std::uint8_t> Clues;  // one 64-byte record per clue, in source order, unsolved
};

// The puzzle must have passed CheckPuzzle: fields are cut to their records' sizes here.
PuzzleFileBytes BuildPuzzleFiles(const PuzzleSource& puzzle);

// Reads a pair as the game reads it. The grid letters are taken from the answers. Whatever a
// source cannot hold exactly (a direction byte other than 0 and 1, a solved mark, blanks at the
// ends of a text, a character that cannot stand in its field of a clue line) is reported as a
// warning naming the clue record; a grid file shorter than 81 bytes is an error.
PuzzleSource ReadPuzzleFiles(const std::vector<std::uint8_t>& grid,
                             const std::vector<std::uint8_t>& clues, Diagnostics& notes);
