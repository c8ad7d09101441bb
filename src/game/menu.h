// The title and main menu: play, resume, choose a puzzle number, about, quit.
#pragma once

void DrawMenuScreen();
void MenuLoop();
void ChoosePuzzle();
// What the menu says when key 2 finds nothing to resume: no saved game (a note), or the saved
// puzzle gone (on the prompt row, with the tune); the menu stays.
void SayNoSavedGame();
void SaySavedPuzzleMissing(int puzzle);
void ShowAbout();
