// The sysop's function keys, taken from the local keyboard during any key wait.
#pragma once

#include <cstdint>

// key holds a local extended key's scan code; on return it is 0, or 3 after a chat.
void HandleSysopKey(std::uint8_t& key);
void RunSysopFunction(std::uint8_t& key, int number);
// F10's goodbye to the caller.
void SysopEject();
