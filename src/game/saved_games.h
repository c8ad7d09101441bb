// Saving the puzzle in hand to VEXAL.SAV, shared by every caller and every node, and taking it
// up again on a later call.
#pragma once

#include <cstdint>

#include "game/save_record.h"

// True when the system lets several programs open the same file at once.
bool ShareInstalled();
// The caller's record with no puzzle and no clue solved.
SaveRecord BuildCallerRecord();
// Writes the caller's record: true when it was saved. A save that fails, or that waited too long
// for another node, tells the caller so with a note and the sysop why; the game goes on.
bool SaveGame();
// False when the caller has no record, when the save file could not be read or when the saved
// puzzle is gone; each with its note for the caller.
bool RestoreGame();
// The caller's note for a caller with nothing to resume.
void SayNoSavedGame();
// At start-up: warns the sysop on standard error when VEXAL.SAV could not be written.
void WarnIfSavesCannotBeWritten();
