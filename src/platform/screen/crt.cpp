#include "platform/screen/crt.h"

#include <algorithm>

#include "platform/dos/signals.h"

namespace crt {
namespace {

struct Model {
    Cell cells[Rows][Columns];
    int left = 1, top = 1, right = Columns, bottom = Rows;
    int x = 1, y = 1;  // absolute
    std::uint8_t attr = 0x07;
    std::uint16_t mode = ColourText80;
    std::uint8_t cursorStart = 14, cursorEnd = 15;
    unsigned bells = 0;
    bool dirty = true;
};

Model screen;
PlainSink plainSink = nullptr;

Cell& At(int col, int row) { return screen.cells[row - 1][col - 1]; }

void ScrollWindowUp() {
    for (int row = screen.top; row < screen.bottom; ++row)
        for (int col = screen.left; col <= screen.right; ++col) At(col, row) = At(col, row + 1);
    for (int col = screen.left; col <= screen.right; ++col) At(col, screen.bottom) = Cell{' ', screen.attr};
    screen.dirty = true;
}

void LineFeed() {
    if (screen.y < screen.bottom)
        ++screen.y;
    else
        ScrollWindowUp();
}

void PutByte(std::uint8_t b) {
    switch (b) {
        case 7:
            ++screen.bells;
            screen.dirty = true;
            return;
        case 8:
            if (screen.x > screen.left) --screen.x;
            break;
        case 10:
            LineFeed();
            break;
        case 13:
            screen.x = screen.left;
            break;
        default:
            At(screen.x, screen.y) = Cell{b, screen.attr};
            if (screen.x < screen.right) {
                ++screen.x;
            } else {
                screen.x = screen.left;
                LineFeed();
            }
            break;
    }
    screen.dirty = true;
}

}  // namespace

void Reset() {
    screen = Model{};
    plainSink = nullptr;
}

void Window(int left, int top, int right, int bottom) {
    if (left < 1 || top < 1 || right > Columns || bottom > Rows || left > right || top > bottom) return;
    screen.left = left;
    screen.top = top;
    screen.right = right;
    screen.bottom = bottom;
    screen.x = left;
    screen.y = top;
    screen.dirty = true;
}

int WindowLeft() { return screen.left; }
int WindowTop() { return screen.top; }
int WindowRight() { return screen.right; }
int WindowBottom() { return screen.bottom; }

void GotoXY(int x, int y) {
    int ax = screen.left + x - 1;
    int ay = screen.top + y - 1;
    if (x < 1 || y < 1 || ax > screen.right || ay > screen.bottom) return;
    screen.x = ax;
    screen.y = ay;
    screen.dirty = true;
}

int WhereX() { return screen.x - screen.left + 1; }
int WhereY() { return screen.y - screen.top + 1; }

void ClrScr() {
    signals::CheckBreak();
    for (int row = screen.top; row <= screen.bottom; ++row)
        for (int col = screen.left; col <= screen.right; ++col) At(col, row) = Cell{' ', screen.attr};
    screen.x = screen.left;
    screen.y = screen.top;
    screen.dirty = true;
}

void ClrEol() {
    for (int col = screen.x; col <= screen.right; ++col) At(col, screen.y) = Cell{' ', screen.attr};
    screen.dirty = true;
}

void TextColor(std::uint8_t colour) {
    screen.attr = static_cast<std::uint8_t>((screen.attr & 0x70) | (colour & 0x0F) | (colour > 15 ? 0x80 : 0));
}

void TextBackground(std::uint8_t colour) {
    screen.attr = static_cast<std::uint8_t>((screen.attr & 0x8F) | ((colour & 0x07) << 4));
}

std::uint8_t TextAttr() { return screen.attr; }
void SetTextAttr(std::uint8_t attr) { screen.attr = attr; }

void Write(std::string_view bytes) {
    signals::CheckBreak();
    for (char c : bytes) PutByte(static_cast<std::uint8_t>(c));
    if (plainSink != nullptr) plainSink(bytes);
}

void WriteLn(std::string_view bytes) {
    Write(bytes);
    Write("\r\n");
}

std::uint16_t LastMode() { return screen.mode; }

void TextMode(std::uint16_t mode) {
    // Setting a mode clears the screen and resets window, colours and cursor, as the BIOS does.
    PlainSink sink = plainSink;
    unsigned bells = screen.bells;
    screen = Model{};
    screen.mode = mode;
    screen.bells = bells;
    plainSink = sink;
}

void SetCursorShape(std::uint8_t startLine, std::uint8_t endLine) {
    screen.cursorStart = startLine;
    screen.cursorEnd = endLine;
    screen.dirty = true;
}

std::uint8_t CursorStartLine() { return screen.cursorStart; }
std::uint8_t CursorEndLine() { return screen.cursorEnd; }
bool CursorVisible() { return (screen.cursorStart & 0x20) == 0; }

const Cell& CellAt(int col, int row) {
    col = std::clamp(col, 1, Columns);
    row = std::clamp(row, 1, Rows);
    return At(col, row);
}

void PutCell(int col, int row, Cell cell) {
    if (col < 1 || row < 1 || col > Columns || row > Rows) return;
    At(col, row) = cell;
    screen.dirty = true;
}

std::string RowText(int row) {
    std::string s(Columns, ' ');
    for (int col = 1; col <= Columns; ++col) s[col - 1] = static_cast<char>(CellAt(col, row).ch);
    return s;
}

int AbsoluteCursorX() { return screen.x; }
int AbsoluteCursorY() { return screen.y; }
unsigned BellCount() { return screen.bells; }

bool Dirty() { return screen.dirty; }
void ClearDirty() { screen.dirty = false; }

void SetPlainSink(PlainSink sink) { plainSink = sink; }

}  // namespace crt
