// Playing a puzzle: single keys list the clues, save, leave, or open the answer prompt of the
// clue with that label; an answer is checked against the whole clue table.
#pragma once

void PlayLoop();
// True when the answer solved a clue.
bool CheckAnswer();
