// vexalpuz: the sysop's puzzle compiler (see vexalpuz_cli.h for its commands).
#include <iostream>
#include <string>
#include <vector>

#include "vexalpuz_cli.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return RunVexalpuz(args, std::cout, std::cerr);
}
