// vexalmon: the sysop's node monitor (see vexalmon_cli.h for its use).
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "platform/dos/signals.h"
#include "vexalmon_cli.h"

int main(int argc, char** argv) {
    signals::Install();
    std::error_code error;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    std::string ownFolder = error ? std::string(".") : self.parent_path().string();
    std::vector<std::string> args(argv + 1, argv + argc);
    return RunVexalmon(args, ownFolder, std::cout, std::cerr);
}
