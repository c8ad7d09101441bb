// The door as it ships, except that every tone and silence it sounds is also appended to
// tones.log in the current directory as a line "<hz> <ms>" (hz 0 for silence), so that the
// end-to-end tests can hear what the sysop would.
#include <cstdio>

#include "game/program_start.h"

namespace {

void AppendToToneLog(const speaker::Tone& tone) {
    if (std::FILE* f = std::fopen("tones.log", "a")) {
        std::fprintf(f, "%u %lu\n", static_cast<unsigned>(tone.hz), static_cast<unsigned long>(tone.ms));
        std::fclose(f);
    }
}

}  // namespace

int main(int argc, char** argv) { StartProgram(argc, argv, AppendToToneLog); }
