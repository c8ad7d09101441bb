// vexalsav: looks into and mends VEXAL.SAV, and writes the score bulletin (see vexalsav_cli.h).
#include <iostream>

#include "vexalsav_cli.h"

int main(int argc, char** argv) {
    return RunVexalsav(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
