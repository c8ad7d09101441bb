// Colour changes for the caller (ANSI SGR sequences with the fewest resets) and the local screen.
// Foreground 0..31 (16..31 blink), background 0..7; out-of-range numbers are ignored.
#pragma once

#include <cstdint>

void DoorSetForeground(std::uint8_t colour);
void DoorSetBackground(std::uint8_t colour);
void DoorSetColour(std::uint8_t foreground, std::uint8_t background);
