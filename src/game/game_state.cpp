#include "game/game_state.h"

GameStateRecord GameState;
std::uint8_t RecordOpenMode = 2;

void ResetGameState() {
    GameState = GameStateRecord{};
    RecordOpenMode = 2;
}
