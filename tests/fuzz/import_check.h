// What the foreign-puzzle targets share: a puzzle a reader accepted, with the reader's notes,
// must import into a source that the puzzle compiler parses back without an error.
#pragma once

#include <cstdlib>

#include "foreign_puzzle.h"

namespace fuzz {

inline void ImportMustParse(const ForeignPuzzle& f, Diagnostics& notes) {
    PuzzleSource p = ImportPuzzle(f, notes);
    if (HasErrors(notes)) return;  // refused with a reason (by the reader or the import): a normal outcome
    Diagnostics parsed;
    ParseSource(FormatSource(p, {}), parsed);
    if (HasErrors(parsed)) std::abort();
}

}  // namespace fuzz
