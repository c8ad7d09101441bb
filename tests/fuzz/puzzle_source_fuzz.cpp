// Any text as a puzzle source. A source the checker passes compiles, and printing it gives a
// source that compiles to the same files.
#include <cstdlib>
#include <string_view>

#include "puzzle_check.h"
#include "puzzle_files.h"
#include "puzzle_source.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Diagnostics d;
    PuzzleSource p = ParseSource(std::string_view(reinterpret_cast<const char*>(data), size), d);
    if (HasErrors(d)) return 0;
    d = CheckPuzzle(p);
    if (HasErrors(d)) return 0;
    PuzzleFileBytes files = BuildPuzzleFiles(p);
    Diagnostics again;
    PuzzleSource printed = ParseSource(FormatSource(p, {"printed"}), again);
    if (HasErrors(again)) std::abort();
    PuzzleFileBytes back = BuildPuzzleFiles(printed);
    if (back.Grid != files.Grid || back.Clues != files.Clues) std::abort();
    return 0;
}
