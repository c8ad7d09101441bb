// platform/screen: the sysop's side of the PC. The 80x25 text screen model (crt.h), the
// terminal view that draws it through ncursesw (view.h, with its colours, keys and plain-text
// mode) and the local keyboard with PC scan codes (keyboard.h).
//
// The local 80 by 25 text screen as a model: cells of (code page 437 byte, attribute), a current
// window with the cursor relative to it, the text attribute with blink, and the text mode. The
// model is the truth; what the sysop sees is a view of it (platform/screen/view.h).
//
// Positions are 1-based. GotoXY, WhereX and WhereY are relative to the current window; CellAt and
// RowText take absolute screen positions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace crt {

inline constexpr int Columns = 80;
inline constexpr int Rows = 25;
inline constexpr std::uint16_t ColourText80 = 3;  // the text mode the door runs in

struct Cell {
    std::uint8_t ch = ' ';
    std::uint8_t attr = 0x07;  // bits 0-3 foreground, 4-6 background, 7 blink
};

// Back to start: blank screen in light grey on black, full-screen window, cursor at 1,1,
// mode 3, normal cursor. Tests start from here.
void Reset();

// Sets the window; a window that is empty or leaves the screen is ignored. The cursor goes to
// the window's top left.
void Window(int left, int top, int right, int bottom);
int WindowLeft();
int WindowTop();
int WindowRight();
int WindowBottom();

// Moves the cursor within the window; a position outside the window is ignored.
void GotoXY(int x, int y);
int WhereX();
int WhereY();

// Clears the window in the current attribute and homes the cursor.
void ClrScr();
// Clears from the cursor to the window's right edge; the cursor stays.
void ClrEol();

// 0..15 set the foreground; 16 and above also set blinking (colour 16..31 blink 0..15).
void TextColor(std::uint8_t colour);
// 0..7 set the background.
void TextBackground(std::uint8_t colour);
std::uint8_t TextAttr();
void SetTextAttr(std::uint8_t attr);

// Writes bytes at the cursor in the current attribute. Bell (7) rings, backspace (8) moves left
// within the line, line feed (10) moves down, carriage return (13) goes to the window's left
// edge; every other byte is drawn. Writing past the right edge wraps; moving below the bottom
// scrolls the window (and only the window) up.
void Write(std::string_view bytes);
void WriteLn(std::string_view bytes = {});

std::uint16_t LastMode();
void TextMode(std::uint16_t mode);

// The hardware cursor: shape in scan lines as the video BIOS sets it; a start line with bit 5
// set hides the cursor.
void SetCursorShape(std::uint8_t startLine, std::uint8_t endLine);
std::uint8_t CursorStartLine();
std::uint8_t CursorEndLine();
bool CursorVisible();

// Reading the model.
const Cell& CellAt(int col, int row);
// Sets one cell as it is, control bytes included (a copy of another screen); absolute position,
// outside the screen ignored.
void PutCell(int col, int row, Cell cell);
std::string RowText(int row);  // the 80 bytes of a screen row
int AbsoluteCursorX();
int AbsoluteCursorY();
unsigned BellCount();  // bells written since Reset

// Changes since the view last drew; the view clears it.
bool Dirty();
void ClearDirty();

// Where plain text goes once the view has handed the terminal back (the termination notice and
// error report after the door's exit handler): every Write also reaches this sink.
using PlainSink = void (*)(std::string_view bytes);
void SetPlainSink(PlainSink sink);

}  // namespace crt
