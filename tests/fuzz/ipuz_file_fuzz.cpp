// Any text as an ipuz file. What the reader accepts must import into a source that parses.
#include <string>

#include "foreign_puzzle.h"
#include "import_check.h"
#include "ipuz_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Diagnostics notes;
    std::optional<ForeignPuzzle> f = ReadIpuz(std::string(reinterpret_cast<const char*>(data), size), notes);
    if (!f) return 0;
    fuzz::ImportMustParse(*f, notes);
    WriteIpuz(*f);
    return 0;
}
