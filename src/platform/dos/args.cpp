#include "platform/dos/args.h"

namespace dos {
namespace {
std::vector<std::string> arguments{"vexal"};
}

void SetArguments(int argc, char** argv) {
    arguments.assign(argv, argv + argc);
    if (arguments.empty()) arguments.push_back("vexal");
}

void SetArguments(std::vector<std::string> args) {
    arguments = std::move(args);
    if (arguments.empty()) arguments.push_back("vexal");
}

int ParamCount() { return static_cast<int>(arguments.size()) - 1; }

std::string ParamStr(int index) {
    if (index < 0 || index >= static_cast<int>(arguments.size())) return {};
    return arguments[static_cast<std::size_t>(index)];
}

}  // namespace dos
