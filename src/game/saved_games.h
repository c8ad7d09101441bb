// Saving the puzzle in hand to VEXAL.SAV, shared by every caller and every node, and taking it
// up again on a later call.
#pragma once

#include <cstdint>

#include "game/save_record.h"

// True when the system lets several programs open the same file at once.
bool ShareInstalled();
// The caller's record with no puzzle and no clue solved.
SaveRecord BuildCallerRecord();
void SaveGame();
bool RestoreGame();
