// Inside the host lines: what each kind of line does, as a small table of functions, and the
// descriptor helpers the kinds share. Only line*.cpp include this.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/line/line.h"

namespace line {

// Results of a host read or write besides a byte count (a read returning 0 is end of input).
inline constexpr long IoWouldBlock = -1;
inline constexpr long IoHangup = -2;

struct KindOps {
    // Opens the host end named by target; false with the host's reason.
    bool (*open)(Line& line, std::string_view target, std::string& reason);
    void (*applyFormat)(Line& line);   // line.speed and line.format
    void (*applyControl)(Line& line);  // line.dtr and line.rts
    void (*readModem)(Line& line);     // into line.host
    long (*read)(Line& line, unsigned char* buffer, std::size_t size);
    long (*write)(Line& line, const unsigned char* buffer, std::size_t size);
    void (*close)(Line& line);  // puts the host's settings back
};

extern const KindOps SerialOps;
extern const KindOps StdioOps;
extern const KindOps LoopbackOps;
extern const KindOps HandleOps;  // HANDLE <n> and SOCKET <n>
extern const KindOps TcpOps;

// Whether text begins with word (any letter case) followed by a space, a tab or nothing; rest is
// then what follows, without the spaces around it.
bool StartsWithWord(std::string_view text, std::string_view word, std::string_view& rest);

// Shared by the descriptor-based kinds.
long FdRead(int fd, unsigned char* buffer, std::size_t size);
long FdWrite(int fd, const unsigned char* buffer, std::size_t size);
// Keeps a terminal's settings to be put back by RestoreTerminal, and makes it raw and binary.
void SaveAndMakeRaw(int fd);
void RestoreTerminal(int fd);
void IgnoreBrokenPipe();

// Shared by the descriptor kinds (handle.cpp). Adopt makes the descriptor the line's for
// reading and writing: non-blocking, a terminal raw, and with telnet started when asked for.
bool AdoptDescriptor(Line& line, int fd, bool speaksTelnet, std::string& reason);
// Puts the descriptor's flags and terminal settings back; the descriptor stays open.
void ReleaseDescriptor(Line& line);
long DescriptorRead(Line& line, unsigned char* buffer, std::size_t size);
long DescriptorWrite(Line& line, const unsigned char* buffer, std::size_t size);

}  // namespace line
