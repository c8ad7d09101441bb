// Any bytes as the program's arguments, split at NUL bytes: the switches are read, and what they
// leave (the control-file name's suffix, the drop-file directory) keeps to its limits and shape.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "config/caller_info.h"
#include "config/command_line.h"
#include "fuzz_support.h"
#include "platform/dos/args.h"
#include "platform/dos/path.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Fresh();
    std::vector<std::string> args{"vexal"};
    std::string arg;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            args.push_back(arg);
            arg.clear();
        } else {
            arg += static_cast<char>(data[i]);
        }
    }
    args.push_back(arg);
    dos::SetArguments(args);
    ParseCommandLine();

    if (ControlFileSuffix.size() > 2) std::abort();
    const std::string suffix = ControlFileSuffix.str();
    if (ApplyControlFileSuffix("Vexal.ctl").str() != "Vexal" + suffix + ".ctl") std::abort();
    // Any name: the result is the name cut to 79 characters with the suffix put in.
    if (ApplyControlFileSuffix(arg).size() > 79 + suffix.size()) std::abort();

    const std::string dir = CallerInfo.DropFilePath.str();
    if (!dir.empty() && dir.back() != '\\' && dir.back() != '/') std::abort();
    // The drop file is looked for in that directory, whatever it names.
    dos::HostPath(dir + "DOOR.SYS");
    return 0;
}
