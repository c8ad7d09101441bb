#include "game/game_state.h"

#include "platform/dos/open_codes.h"

GameStateRecord GameState;

void ResetGameState() {
    GameState = GameStateRecord{};
    RecordOpenMode = 2;
}
