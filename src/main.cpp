// The program as it ships.
#include "game/program_start.h"

int main(int argc, char** argv) { StartProgram(argc, argv); }
