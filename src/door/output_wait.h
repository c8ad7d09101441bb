// While output waits on a line that takes nothing (a caller who stopped reading, a modem that
// holds clear-to-send off), the run stays supervised: Ctrl-Break, the sysop's F10 and the time
// limit still end it, and the countdown goes on. A caller who takes nothing for the line's stall
// limit is treated as gone (platform/line/line.h).
#pragma once

#include <cstdint>

// Door start-up installs it as the drivers' wait hook (platform/pc/interrupts.h); the door's
// exit handler takes it away. Returns when the wait must wake again.
std::uint64_t SuperviseOutputWait();
