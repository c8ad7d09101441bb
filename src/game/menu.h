// The title and main menu: play, resume, choose a puzzle number, about, quit.
#pragma once

void DrawMenuScreen();
// The menu until the caller quits. afterFirstMenu, when given, runs once the first menu has gone
// out on the caller's line, before the first key is awaited; the sysop's screen shows that menu
// at the key wait, with its status line, as without it.
void MenuLoop(void (*afterFirstMenu)() = nullptr);
void ChoosePuzzle();
// What the menu says when key 2 finds nothing to resume: no saved game (a note), or the saved
// puzzle gone (on the prompt row, with the tune); the menu stays.
void SayNoSavedGame();
void SaySavedPuzzleMissing(int puzzle);
void ShowAbout();
