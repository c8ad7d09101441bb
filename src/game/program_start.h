// The program's start: the host stand-ins, then the start-of-program initialisations (the
// internal UART driver's port records, the port layer's defaults, the multitasker), then the
// game's main block, which never returns.
#pragma once

#include "platform/speaker/speaker.h"

// toneSink: a test build of the program records the tones it sounds there.
[[noreturn]] void StartProgram(int argc, char** argv, speaker::ToneSink toneSink = nullptr);
