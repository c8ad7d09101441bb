// What the fuzz targets share: a directory for the input file, fresh records for every input,
// and a program end that counts as a normal outcome. Every input also checks that no file was
// left open, since a door that leaks a descriptor per start-up step would run out of them.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>

#include "config/caller_info.h"
#include "game/game_state.h"
#include "platform/clock/event_wait.h"
#include "platform/clock/systime.h"
#include "platform/dos/args.h"
#include "platform/dos/exit.h"
#include "platform/dos/files.h"
#include "platform/dos/open_codes.h"
#include "platform/screen/crt.h"
#include "platform/screen/keyboard.h"

namespace fuzz {

inline const std::filesystem::path& Directory() {
    static const std::filesystem::path dir = [] {
        std::random_device random;
        auto d = std::filesystem::temp_directory_path() / ("vexal-fuzz-" + std::to_string(random()));
        std::filesystem::create_directories(d);
        std::atexit([] { std::filesystem::remove_all(Directory()); });
        return d;
    }();
    return dir;
}

inline std::string WriteInput(const std::string& name, std::string_view bytes) {
    std::string path = (Directory() / name).string();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

// The descriptor the next open gets: it grows when a run leaves a file open.
inline int NextHandle(const std::string& path) {
    dos::TextFile f;
    if (dos::OpenTextRead(f, path) != 0) return -1;
    int fd = f.fd;
    dos::CloseText(f);
    return fd;
}

inline void Fresh() {
    ResetCallerInfo();
    ResetGameState();
    crt::Reset();
    events::Reset();
    keyboard::Reset();
    keyboard::UseScript();
    dos::ResetExit();
    dos::UseTestEnd(true);
    dos::SetArguments(std::vector<std::string>{"vexal"});
    systime::UseFakeClock(systime::TimeOfDay{10, 0, 0, 0});
    CallerInfo.DropFilePath = Directory().string() + "/";
}

// Runs one start-up step on the file at path; ending the program is a normal outcome.
template <typename Step>
void Run(const std::string& path, Step step) {
    int before = NextHandle(path);
    try {
        step();
    } catch (const dos::ProgramEnd&) {
    }
    // A failed start-up appends its entry to ERROR.LOG in the current directory; millions of
    // inputs must not pile them up.
    std::error_code ignored;
    std::filesystem::remove("ERROR.LOG", ignored);
    if (NextHandle(path) != before) std::abort();  // a file was left open
    // What the step stored must respect its limits whatever the input was.
    if (CallerInfo.FirstName.size() > 30 || CallerInfo.LastName.size() > 30 || CallerInfo.BbsName.size() > 70)
        std::abort();
}

}  // namespace fuzz
