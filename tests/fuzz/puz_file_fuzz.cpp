// Any bytes as an Across Lite .puz file. What the reader accepts must import into a source that
// parses, and must survive being written and read again.
#include <cstdlib>
#include <vector>

#include "foreign_puzzle.h"
#include "import_check.h"
#include "puz_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Diagnostics notes;
    std::optional<ForeignPuzzle> f = ReadPuz(std::vector<std::uint8_t>(data, data + size), notes);
    if (!f) return 0;
    fuzz::ImportMustParse(*f, notes);
    bool plainCells = true;
    for (const std::string& c : f->Cells) plainCells = plainCells && c.size() <= 1;
    if (plainCells) {
        Diagnostics again;
        std::optional<ForeignPuzzle> back = ReadPuz(WritePuz(*f, again), again);
        if (!back || back->Cells != f->Cells || back->Clues.size() != f->Clues.size()) std::abort();
    }
    return 0;
}
