// The title and main menu: play, resume, choose a puzzle number, about, quit.
#pragma once

void DrawMenuScreen();
void MenuLoop();
void ChoosePuzzle();
// On the menu's prompt row: the caller's saved puzzle is gone, and the menu stays.
void SaySavedPuzzleMissing(int puzzle);
void ShowAbout();
