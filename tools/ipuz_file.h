// ipuz crosswords: a JSON object with the grid's dimensions, the numbered grid ("puzzle"), the
// solution and the clues by direction, each clue tied to the number of its first cell.
#pragma once

#include <optional>
#include <string>

#include "foreign_puzzle.h"

// True when the text looks like JSON (or the old "ipuz(...)" wrapping of it).
bool LooksLikeIpuz(const std::string& text);

// Refused (nothing returned, an error in notes): not JSON, not a crossword, no solution, a
// direction other than across and down, a clue whose number names no cell.
std::optional<ForeignPuzzle> ReadIpuz(const std::string& text, Diagnostics& notes);

std::string WriteIpuz(const ForeignPuzzle& puzzle);
