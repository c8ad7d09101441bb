#include "platform/screen/view_colours.h"

namespace view {
namespace {

// PC colour 0..7 (black, blue, green, cyan, red, magenta, brown, light grey) to terminal colour.
constexpr short TerminalColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

int Foregrounds(Palette palette) { return palette == Palette::Sixteen ? 16 : 8; }

// A pair stands for the index bg * foregrounds + fg, moved round so that light grey on black
// (index 7 in either palette) becomes pair 0.
constexpr int LightGreyOnBlack = 7;

}  // namespace

Palette PaletteFor(int colours, int colourPairs) {
    if (colours >= 16 && colourPairs >= PairCount(Palette::Sixteen)) return Palette::Sixteen;
    if (colours >= 8 && colourPairs >= PairCount(Palette::Eight)) return Palette::Eight;
    return Palette::Mono;
}

int PairCount(Palette palette) { return palette == Palette::Mono ? 0 : Foregrounds(palette) * 8; }

PairColours ColoursOfPair(int pair, Palette palette) {
    int n = Foregrounds(palette);
    int index = (pair + LightGreyOnBlack) % PairCount(palette);
    int fg = index % n;
    int bg = index / n;
    return PairColours{static_cast<short>(TerminalColour[fg & 7] + (fg & 8)), TerminalColour[bg]};
}

CellLook LookOf(std::uint8_t attr, Palette palette) {
    int fg = attr & 0x0F;
    int bg = (attr >> 4) & 0x07;
    CellLook look;
    look.blink = (attr & 0x80) != 0;
    if (palette != Palette::Sixteen) look.bold = fg >= 8;
    if (palette == Palette::Mono) {
        look.reverse = bg != 0;
        return look;
    }
    if (palette == Palette::Eight) fg &= 7;
    int total = PairCount(palette);
    look.pair = (bg * Foregrounds(palette) + fg - LightGreyOnBlack + total) % total;
    return look;
}

}  // namespace view
