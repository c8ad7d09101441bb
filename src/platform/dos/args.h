// The program's command-line arguments, as the original runtime offered them.
#pragma once

#include <string>
#include <vector>

namespace dos {

void SetArguments(int argc, char** argv);
void SetArguments(std::vector<std::string> args);  // tests; args[0] is the program name
int ParamCount();
std::string ParamStr(int index);  // 0 is the program; beyond ParamCount an empty text

}  // namespace dos
