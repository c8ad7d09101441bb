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
// Draws again the grid's rule between two rows of cells (on an even screen row from 8 to 22),
// in the grid's colour; the colour in force stays.
void RedrawGridRule(std::uint8_t row);
