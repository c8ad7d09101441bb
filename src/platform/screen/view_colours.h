// How a screen attribute (bits 0-3 foreground, 4-6 background, 7 blink) looks on the terminal.
// Colours here are terminal colour numbers, as curses and ANSI number them (0 black, 1 red,
// 2 green, 3 yellow, 4 blue, 5 magenta, 6 cyan, 7 white, 8..15 their bright forms), which is
// not the PC's order (1 blue, 4 red and so on).
#pragma once

#include <cstdint>

namespace view {

// What the terminal can do: no colours at all, 8 colours (bright foregrounds drawn bold), or 16.
enum class Palette { Mono, Eight, Sixteen };
Palette PaletteFor(int colours, int colourPairs);

// Colour pairs needed: every foreground with every background. Pair 0 is light grey on black,
// the screen's blank, so that terminals with exactly 64 pairs suffice for 8 colours.
int PairCount(Palette palette);
struct PairColours {
    short fg, bg;
};
PairColours ColoursOfPair(int pair, Palette palette);

struct CellLook {
    int pair = 0;
    bool bold = false;
    bool blink = false;
    bool reverse = false;  // without colours: a background other than black
};
CellLook LookOf(std::uint8_t attr, Palette palette);

}  // namespace view
