// Tunes on the caller's side. SyncTERM and the other terminals built on CTerm play "ANSI music"
// (the BASIC PLAY note language) and say who they are in their device attributes; every other
// terminal would print or misread it, so only a CTerm caller gets it, and none when the control
// file says NOMUSIC.
#pragma once

#include <string_view>

// notes: a PLAY string, such as "T240L4CEG".
void DoorPlayMusic(std::string_view notes);
