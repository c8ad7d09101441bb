// Inside the host lines: what each kind of line does, as a small table of functions, and what
// the line and its output queue share. Each host has the kinds' functions in a side folder of
// its own (linux/, windows/). Only the files of platform/line include this.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/line/line.h"

namespace line {

// Results of a host read or write besides a byte count (a read returning 0 is end of input).
inline constexpr long IoWouldBlock = -1;
inline constexpr long IoHangup = -2;
inline constexpr long IoCannotSleep = -3;  // SleepingRead: this line cannot sleep in a read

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

// The idle wait's read of a terminal line (line.inTerminal) that sleeps until bytes come, the end
// of input or a signal (IoWouldBlock), on the host's side of each system; IoCannotSleep where it
// cannot (Windows, or a terminal that cannot be opened again). CloseSleepingRead closes what it
// opened.
long SleepingRead(Line& line, unsigned char* buffer, std::size_t size);
void CloseSleepingRead(Line& line);

extern const KindOps SerialOps;
extern const KindOps StdioOps;
extern const KindOps LoopbackOps;
extern const KindOps HandleOps;  // HANDLE <n> and SOCKET <n>
extern const KindOps TcpOps;
// The table of a kind; nullptr for a closed line.
const KindOps* OpsOf(Kind kind);

// The output queue (output_queue.cpp). Whether output waits for the modem to show CTS again.
bool HeldForCts(const Line& line);
// Nobody takes what is left: it goes nowhere, and the carrier is off for good.
void GiveUp(Line& line);
// When the end's drain gives up at the latest: what was left when it began, and every byte
// queued since (a driver's buffer emptying into the line, a last notice), have had four times
// their time at the line's speed (ten bits a byte) and five seconds more. A caller who reads more
// slowly than the line's speed says still gets them; one who takes a byte now and then cannot
// keep the node for long. events::NoWake before the end's drain has begun.
std::uint64_t DrainEnd(const Line& line);

// What a kind's read brought, n bytes in buffer (or a result below 1), with the telnet protocol
// taken out when the line speaks it (telnet_input.cpp): the caller's bytes, or IoWouldBlock when
// the read brought only protocol.
long TelnetInput(Line& line, unsigned char* buffer, long n);
// A connection's text (tcp_text.cpp): TCP with its host and port, or UNIX with its path, and
// whether RAW follows; false with the reason when the text names neither.
struct ConnectionText {
    bool unixSocket = false;
    std::string host, port;  // TCP
    std::string path;        // UNIX
    bool raw = false;
};
bool ReadConnectionText(std::string_view text, ConnectionText& connection, std::string& reason);
// The number of a HANDLE <n> or SOCKET <n> line, and whether it is SOCKET (line_text.cpp); false
// when the text names no number.
bool ReadHandleText(std::string_view text, bool& speaksTelnet, int& number);
// The words of a line's text (line_text.cpp). Whether text begins with word (any letter case)
// followed by a space, a tab or nothing; rest is then what follows, without the spaces around it.
bool StartsWithWord(std::string_view text, std::string_view word, std::string_view& rest);

// The device path of a serial line's text, without the flow-control word (each side's
// serial.cpp).
std::string_view DevicePathOf(std::string_view text);

}  // namespace line
