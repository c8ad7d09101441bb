// The local text cursor: hidden while the status line is redrawn, and a normal underline cursor
// on the last two scan lines of the character cell otherwise. The cell height depends on the
// display adapter, found through the video BIOS.
#pragma once

#include <cstdint>

// 0 monochrome, 1 colour graphics, 2 EGA-class monochrome, 3 EGA or VGA colour.
bool HasEgaOrBetter();
std::uint8_t DetectAdapter();
std::uint16_t CharHeight();
void CursorHide();
void CursorNormal();
