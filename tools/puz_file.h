// Across Lite .puz files: a binary header with the grid's size and the clue count, the solution
// and the solver's grid, NUL-ended texts (title, author, copyright, the clues in numbering
// order, notes), then optional sections (rebus cells, timer...). Checksums cover the header, the
// grids and the texts; a file whose solution is scrambled with a key can only be read by the
// program that knows the key.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "foreign_puzzle.h"

// True when the bytes carry the file's signature.
bool LooksLikePuz(const std::vector<std::uint8_t>& bytes);

// Refused (nothing returned, an error in notes): no signature, a file cut short, a checksum that
// does not match, a scrambled solution or none, rebus cells, a clue count the grid disagrees
// with.
std::optional<ForeignPuzzle> ReadPuz(const std::vector<std::uint8_t>& bytes, Diagnostics& notes);

// Writes version 1.3 (ISO 8859-1 texts) with every checksum set. The clues must be the words of
// NumberedWords, each once.
std::vector<std::uint8_t> WritePuz(const ForeignPuzzle& puzzle, Diagnostics& notes);
