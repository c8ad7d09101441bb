#include "game/play_loop.h"

#include <string>

#include "config/caller_info.h"
#include "console/text_utils.h"
#include "door/door_input.h"
#include "door/door_output.h"
#include "game/board_display.h"
#include "game/game_state.h"
#include "game/saved_games.h"
#include "platform/clock/systime.h"
#include "platform/speaker/speaker.h"

namespace {

void Play(std::uint16_t hz, std::uint32_t ms) {
    speaker::Sound(hz);
    systime::Delay(ms);
}

}  // namespace

void PlayLoop() {
    GameState.LastKey = '!';
    do {
        DoorReadKey(GameState.LastKey);
        GameState.LastKey = LowerChar(GameState.LastKey);
        if (GameState.LastKey == '1') ListAcross();
        if (GameState.LastKey == '2') ListDown();
        if (GameState.LastKey == '3') SaveGame();
        const std::size_t count = GameState.Labels.size();
        for (std::size_t i = 0; i < count; ++i) {
            if (GameState.Labels[i] != GameState.LastKey) continue;
            DoorWriteAt(3, 22, "Enter your answer " + CallerInfo.FirstName.str() + " : ");
            DoorReadField(GameState.AnswerText, 9, true);
            DoorWriteAt(3, 22, std::string(29, ' '));
            CheckAnswer();
        }
    } while (GameState.LastKey != '4');
    GameState.LastKey = '!';
}

void CheckAnswer() {
    GameState.AnswerText = UpperText(GameState.AnswerText);
    const std::string_view key(&GameState.LastKey, 1);
    for (int k = 0; k < GameState.ClueCount; ++k) {
        ClueRecord& c = GameState.Clues[static_cast<std::size_t>(k)];
        if (c.Answer == GameState.AnswerText && c.Label == key) {
            c.Solved = 1;
            Play(1500, 100);
            Play(1000, 50);
            Play(1500, 100);
            Play(1000, 50);
            speaker::NoSound();
            PlaceAnswer(k + 1);
            GameState.LastKey = '!';
            return;
        }
    }
    Play(500, 100);
    Play(300, 50);
    speaker::NoSound();
    GameState.LastKey = '!';
}
