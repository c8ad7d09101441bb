// The game's name in large box-drawing letters, shared by the about screen and the play
// screen's header: three lines of 37 characters of the PC character set.
#pragma once

#include <string_view>

inline constexpr int LogoWidth = 37;
extern const std::string_view LogoLines[3];
