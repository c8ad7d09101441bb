// Turning a freshly started program into a door run, and putting everything back at its end.
#pragma once

#include <string_view>

void DoorStart(std::string_view controlFileName);
void DoorExitHandler();
void OpenPort();
void ClosePort();
