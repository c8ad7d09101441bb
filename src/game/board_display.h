// The play screen: the header bar with the key legend, the 9 by 9 grid with blocks and labels,
// the across and down clue lists, and the letters of solved answers.
#pragma once

#include <cstdint>

void DrawHeaderBar();
void LoadPuzzle();
void DrawGrid(std::int16_t x, std::int16_t y);
void NumberGrid();
void ListAcross();
void ListDown();
void PlaceAnswer(int k);  // k counts from 1
