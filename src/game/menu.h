// The title and main menu: play, resume, choose a puzzle number, about, quit.
#pragma once

void DrawMenuScreen();
void MenuLoop();
void ChoosePuzzle();
void ShowAbout();
