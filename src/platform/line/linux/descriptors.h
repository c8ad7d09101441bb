// Inside the Linux lines: what the descriptor kinds share. Only platform/line/linux includes this.
#pragma once

#include <cstddef>
#include <string>

#include "platform/line/kinds.h"

namespace line {

// Shared by the descriptor-based kinds (fd_io.cpp, raw_terminal.cpp).
long FdRead(int fd, unsigned char* buffer, std::size_t size);
long FdWrite(int fd, const unsigned char* buffer, std::size_t size);
// Keeps a terminal's settings to be put back by RestoreTerminal, and makes it raw and binary.
void SaveAndMakeRaw(int fd);
void RestoreTerminal(int fd);
// Whether both descriptors are the same terminal device (each its own open of it or not).
bool SameTerminal(int a, int b);
void IgnoreBrokenPipe();

// Shared by the descriptor kinds (handle.cpp). Adopt makes the descriptor the line's for
// reading and writing: non-blocking, a terminal raw, and with telnet started when asked for.
bool AdoptDescriptor(Line& line, int fd, bool speaksTelnet, std::string& reason);
// Puts the descriptor's flags and terminal settings back; the descriptor stays open.
void ReleaseDescriptor(Line& line);
long DescriptorRead(Line& line, unsigned char* buffer, std::size_t size);
long DescriptorWrite(Line& line, const unsigned char* buffer, std::size_t size);

}  // namespace line
