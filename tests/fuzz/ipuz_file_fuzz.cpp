// Any text as an ipuz file. What the reader accepts must import into a source that parses.
#include <cstdlib>
#include <string>

#include "foreign_puzzle.h"
#include "ipuz_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Diagnostics notes;
    std::optional<ForeignPuzzle> f = ReadIpuz(std::string(reinterpret_cast<const char*>(data), size), notes);
    if (!f) return 0;
    PuzzleSource p = ImportPuzzle(*f, notes);
    if (!HasErrors(notes)) {
        Diagnostics parsed;
        ParseSource(FormatSource(p, {}), parsed);
        if (HasErrors(parsed)) std::abort();
    }
    WriteIpuz(*f);
    return 0;
}
