#include "game/board_display.h"

#include <string>

#include "door/door_colours.h"
#include "door/door_output.h"
#include "door/door_state.h"
#include "game/game_state.h"
#include "game/logo.h"
#include "game/puzzle_files.h"
#include "platform/screen/crt.h"

namespace {

constexpr std::string_view GridTop = "\xDA\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xBF";
constexpr std::string_view GridMiddle = "\xC3\xC4\xC4\xC4\xC5\xC4\xC4\xC4\xC5\xC4\xC4\xC4\xC5\xC4\xC4\xC4\xC5\xC4\xC4\xC4\xC5\xC4\xC4\xC4\xC5\xC4\xC4\xC4\xC5\xC4\xC4\xC4\xC5\xC4\xC4\xC4\xB4";
constexpr std::string_view GridBottom = "\xC0\xC4\xC4\xC4\xC1\xC4\xC4\xC4\xC1\xC4\xC4\xC4\xC1\xC4\xC4\xC4\xC1\xC4\xC4\xC4\xC1\xC4\xC4\xC4\xC1\xC4\xC4\xC4\xC1\xC4\xC4\xC4\xC1\xC4\xC4\xC4\xD9";
constexpr std::string_view Bar = "\xB3";
constexpr std::string_view Dots = "\xF9\xF9";

constexpr int ListLastRow = 23;
constexpr int ListRows = 20;  // rows 4..23

// Screen coordinates are 8-bit: a clue's cell position is taken modulo 256, as it was drawn.
std::uint8_t Coord(int v) { return static_cast<std::uint8_t>(v); }

void ListClues(std::string_view heading, std::uint8_t direction) {
    DoorSetForeground(5);
    DoorGotoXY(1, 3);
    DoorWriteLine(heading);
    int listed = 0;
    for (int k = 0; k < GameState.ClueCount; ++k) {
        const ClueRecord& c = GameState.Clues[static_cast<std::size_t>(k)];
        if (c.Direction != direction) continue;
        // More clues than the list area holds would scroll the board and reach the status row.
        if (listed == ListRows) break;
        ++listed;
        DoorSetForeground(3);
        DoorWrite(c.Label);
        DoorSetForeground(4);
        DoorWrite(" - ");
        DoorSetForeground(2);
        DoorWrite(c.ClueText);
        if (c.ClueText.size() <= 37)
            for (std::size_t i = c.ClueText.size(); i < 38; ++i) DoorWrite(" ");
        DoorWriteLine();
    }
    for (int row = crt::WhereY(); row <= ListLastRow; ++row) DoorWriteLine(std::string(37, ' '));
}

}  // namespace

void DrawHeaderBar() {
    for (std::string_view line : LogoLines) DoorWriteLine(std::string(42, ' ') + std::string(line));
    DoorWriteLine(std::string(58, ' ') + "v1.2");
    DoorGotoXY(43, 5);
    const struct {
        std::uint8_t colour;
        std::string_view text;
    } legend[] = {
        {6, "1"}, {7, Dots}, {5, "Across  "}, {6, "2"}, {7, Dots}, {5, "Down  "},
        {6, "3"}, {7, Dots}, {5, "Save  "},   {6, "4"}, {7, Dots}, {5, "Quit"},
    };
    for (const auto& piece : legend) {
        DoorSetForeground(piece.colour);
        DoorWrite(piece.text);
    }
}

void LoadPuzzle() {
    ReadGrid();
    DoorSetForeground(1);
    DrawGrid(43, 6);
    ReadClues();
    NumberGrid();
    ListAcross();
}

void DrawGrid(std::int16_t x, std::int16_t y) {
    DoorGotoXY(Coord(x), Coord(y));
    DoorWrite(GridTop);
    for (int r = 1; r <= 9; ++r) {
        DoorGotoXY(Coord(x), Coord(y + 2 * r - 1));
        DoorWrite(Bar);
        for (int c = 1; c <= 9; ++c) {
            DoorSetForeground(1);
            if (GameState.Grid[static_cast<std::size_t>((r - 1) * 9 + (c - 1))] == GridBlock) {
                DoorWrite("\xDB\xDB\xDB");
                DoorWrite(Bar);
            } else {
                DoorWrite("   \xB3");
            }
        }
        DoorGotoXY(Coord(x), Coord(y + 2 * r));
        DoorWrite(r < 9 ? GridMiddle : GridBottom);
    }
}

void NumberGrid() {
    DoorSetForeground(3);
    for (int k = 0; k < GameState.ClueCount; ++k) {
        const ClueRecord& c = GameState.Clues[static_cast<std::size_t>(k)];
        DoorGotoXY(Coord(c.Column * 4 + 40), Coord(c.Row * 2 + 5));
        DoorWrite(c.Label);
    }
}

void ListAcross() { ListClues("Across", 1); }
void ListDown() { ListClues("Down   ", 0); }

void PlaceAnswer(int k) {
    const ClueRecord& c = GameState.Clues[static_cast<std::size_t>(k - 1)];
    std::uint8_t col = Coord(c.Column * 4 + 41);
    std::uint8_t row = Coord(c.Row * 2 + 5);
    DoorSetForeground(4);
    for (char letter : c.Answer.view()) {
        DoorGotoXY(col, row);
        DoorWrite(std::string_view(&letter, 1));
        if (c.Direction != 0)
            col = static_cast<std::uint8_t>(col + 4);
        else
            row = static_cast<std::uint8_t>(row + 2);
    }
}

void RedrawGridRule(std::uint8_t row) {
    const std::uint8_t fg = DoorState.CurFg;
    DoorSetForeground(1);
    DoorWriteAt(43, row, GridMiddle);
    DoorSetForeground(fg);
}
