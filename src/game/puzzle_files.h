// Reading a puzzle: the grid file vexalN.ix and the clue file vexalN.dat of CurrentPuzzle into
// the board model. Failures end the program with a run-time error.
#pragma once

#include "platform/dos/counted_text.h"

Text GridFileName(int puzzle);
Text ClueFileName(int puzzle);
void ReadGrid();
void ReadClues();
