#include "game/menu.h"

#include <string>

#include "config/caller_info.h"
#include "console/text_utils.h"
#include "door/door_colours.h"
#include "door/door_input.h"
#include "door/caller_notes.h"
#include "door/door_output.h"
#include "door/door_state.h"
#include "game/board_display.h"
#include "game/game_state.h"
#include "game/logo.h"
#include "game/play_loop.h"
#include "game/progress_play.h"
#include "game/puzzle_files.h"
#include "game/saved_games.h"
#include "game/tunes.h"
#include "platform/clock/event_wait.h"

namespace {

// Code page 437 single lines.
constexpr std::string_view FrameTop = "\xDA\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xBF";
constexpr std::string_view FrameCells = "\xB3   \xB3   \xB3   \xB3   \xB3   \xB3   \xB3   \xB3   \xB3";
constexpr std::string_view FrameMiddle = "\xC3\xC4\xC4\xC4\xC5\xC4\xC4\xC4\xC5\xC4\xC4\xC4\xC5\xC4\xC4\xC4\xC5\xC4\xC4\xC4\xC5\xC4\xC4\xC4\xC5\xC4\xC4\xC4\xC5\xC4\xC4\xC4\xB4";
constexpr std::string_view FrameBottom = "\xC0\xC4\xC4\xC4\xC1\xC4\xC4\xC4\xC1\xC4\xC4\xC4\xC1\xC4\xC4\xC4\xC1\xC4\xC4\xC4\xC1\xC4\xC4\xC4\xC1\xC4\xC4\xC4\xC1\xC4\xC4\xC4\xD9";
constexpr std::string_view Block3 = "\xDB\xDB\xDB";

struct Position {
    std::uint8_t col, row;
};

constexpr Position Blocks[] = {
    {4, 8}, {8, 8}, {28, 8}, {32, 8},     {4, 10}, {12, 10}, {24, 10}, {32, 10},
    {4, 14}, {16, 14}, {20, 14}, {32, 14}, {4, 16}, {8, 16},  {28, 16}, {32, 16},
};

std::string SelectionLine() { return "Current selectected puzzle : " + NumberToText(GameState.CurrentPuzzle).str(); }

// A refusal on the prompt row, with the tune for a puzzle that is not there.
void Refuse(const std::string& text) {
    DoorWriteAt(4, 20, text);
    PlayNoPuzzleTune();
}

// The selected puzzle's files are gone (the sysop took them away; puzzle 1 is never checked
// before): refused as choosing it is, and the caller stays in the menu.
bool SelectedPuzzleThere() {
    if (PuzzleAvailable(GameState.CurrentPuzzle)) return true;
    Refuse("Selected puzzle " + NumberToText(GameState.CurrentPuzzle).str() + " does not seem to exist!   ");
    DoorWriteAt(4, 20, SelectionLine() + std::string(21, ' '));
    return false;
}

}  // namespace

void DrawMenuScreen() {
    GameState.CurrentPuzzle = 1;
    DoorClearScreen();
    DoorWriteAt(35, 2, "V E X A L");
    DoorWriteAt(30, 4, "Written by Ned Halvor");

    DoorSetForeground(1);
    DoorWriteAt(3, 7, FrameTop);
    for (std::uint8_t row = 8; row <= 16; ++row) DoorWriteAt(3, row, row % 2 == 0 ? FrameCells : FrameMiddle);
    DoorWriteAt(3, 17, FrameBottom);

    DoorSetForeground(4);
    for (const Position& p : Blocks) DoorWriteAt(p.col, p.row, Block3);

    DoorSetForeground(5);
    constexpr std::string_view Name = "VEXAL";
    for (std::size_t i = 0; i < Name.size(); ++i)
        DoorWriteAt(static_cast<std::uint8_t>(9 + 4 * i), 12, Name.substr(i, 1));
    DoorWriteAt(12, 18, DoorState.ProgramName);
    DoorWriteAt(4, 20, SelectionLine() + "    ");

    DoorWriteAt(41, 8, "1 - Play Vexal!");
    DoorWriteAt(41, 10, "2 - Play Saved Game");
    DoorWriteAt(41, 12, "3 - New Puzzle Number [1-50]");
    DoorWriteAt(41, 14, "4 - About 'Vexal'");
    DoorWriteAt(41, 16, "5 - Quit back to " + CallerInfo.BbsName.str());
    ShowStanding();
}

void ChoosePuzzle() {
    ShowFinishedPuzzles();
    do {
        DoorWriteAt(4, 20, "Enter Puzzle Number between 1..50 : ");
        DoorReadNumber(GameState.PuzzleChoice);
    } while (GameState.PuzzleChoice < 1 || GameState.PuzzleChoice > 50);
    WipeFinishedPuzzles();

    const Text number = NumberToText(GameState.PuzzleChoice);
    if (PuzzleAvailable(GameState.PuzzleChoice))
        GameState.CurrentPuzzle = GameState.PuzzleChoice;
    else
        Refuse("Selected puzzle " + number.str() + " does not seem to exist!   ");
    DoorWriteAt(4, 20, SelectionLine() + std::string(21, ' '));
}

void SayNoSavedGame() { DoorShowNote("You have no saved game."); }

void SaySavedPuzzleMissing(int puzzle) {
    Refuse("Saved puzzle " + std::to_string(puzzle) + " is not available!");
    DoorWriteAt(4, 20, SelectionLine() + std::string(21, ' '));
}

void ShowAbout() {
    DoorClearScreen();
    for (std::string_view line : LogoLines) DoorWriteLine(std::string(13, ' ') + std::string(line));
    DoorWriteLine("                            v1.2");
    for (int i = 0; i < 3; ++i) DoorWriteLine(" ");
    DoorWriteLine("  First of all I'd like to welcome you to Vexal!  In my frantic search for ");
    DoorWriteLine("a decent door game to make, I came up with this! I thought about another ");
    DoorWriteLine("card game, another Quill Quest or Brassfang Traders type game, but naaaa. :) ");
    DoorWriteLine(" ");
    DoorWriteLine("* WANTED!  I need some more adult info for my adult Vexal! ");
    DoorWriteLine("    /  /  /  Press <ENTER>  \\  \\  \\");
    char key = 0;
    do {
        DoorReadKey(key);
    } while (key != 13);
}

void MenuLoop(void (*afterFirstMenu)()) {
    DrawMenuScreen();
    if (afterFirstMenu != nullptr) {
        // The caller's line only: the sysop's screen is drawn at the key wait, after its status line.
        events::FlushFirst();
        afterFirstMenu();
    }
    do {
        DoorReadKey(GameState.LastKey);
        DoorWipeNote();
        if (GameState.LastKey >= 'a' && GameState.LastKey <= 'z') GameState.LastKey = static_cast<char>(GameState.LastKey - 32);
        switch (GameState.LastKey) {
            case '1':
                if (!SelectedPuzzleThere()) break;
                DoorClearScreen();
                DrawHeaderBar();
                LoadPuzzle();
                PlayLoop();
                GameState.LastKey = ' ';
                DrawMenuScreen();
                break;
            case '2':
                if (!FileExists("VEXAL.SAV")) {
                    SayNoSavedGame();
                    break;
                }
                switch (const RestoreResult restored = RestoreGame(); restored.what) {
                    case Restore::Done:
                        PlayLoop();
                        DrawMenuScreen();
                        break;
                    case Restore::NoSavedGame:
                        SayNoSavedGame();
                        break;
                    case Restore::PuzzleMissing:
                        SaySavedPuzzleMissing(restored.puzzle);
                        break;
                    case Restore::Failed:
                        break;
                }
                break;
            case '3':
                ChoosePuzzle();
                break;
            case '4':
                ShowAbout();
                DrawMenuScreen();
                break;
            default:
                break;
        }
    } while (GameState.LastKey != '5');
}
