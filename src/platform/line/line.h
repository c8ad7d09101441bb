// platform/line: the host end of each COM port. The line (line.h) and its kinds (kinds.h: serial
// device, standard I/O, inherited descriptor or socket, TCP, loopback) and telnet on a socket
// (telnet.h).
//
// A host line: the Linux end of one COM port's cable. The UART model (platform/pc/uart.h) takes
// received bytes from it one at a time and hands it the bytes it sends; the line talks to the
// host in large reads and writes when it is serviced (at most about once a millisecond, at waits,
// at flushes and when its output is full), never a system call per byte.
//
// Kinds: a serial device (termios speed and format from the UART's divisor and LCR, DTR and RTS
// from its MCR, DCD, CTS, DSR and RI from the device's modem lines; a device without modem lines,
// such as a pseudo-terminal, has carrier while its other end is open), standard input and output
// (the caller as Linux BBS packages start doors), a descriptor the BBS left open for the door
// (raw bytes, or telnet on a socket), a TCP connection the door makes to a BBS that waits for it
// on a port, and a loopback for tests. Each kind is a small table of functions (kinds.h).
// Descriptor kinds have carrier while the far end is connected.
//
// A caller whose terminal works in UTF-8 (utf8): the bytes 128..255 the door sends go as the
// UTF-8 forms of their code page 437 glyphs, and what the caller types in UTF-8 is folded back
// to code page 437. Bytes below 128 go as they are: the door sends only controls there (bell,
// backspace, line ends, escape and the ANSI sequences), and the screens draw no code-page
// pictures below 32. The local screen is not affected.
//
// Hang-up: end of input, a hang-up seen by poll(), a broken pipe or reset connection on output,
// and SIGHUP (platform/dos/signals.h) each turn the carrier off for good. Bytes the caller sent before
// an end of input are still delivered first. Input and output are binary: no echo, no line-end
// translation; the host's settings are put back when the line closes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/dos/cp437.h"
#include "platform/line/telnet.h"

namespace line {

enum class Kind : std::uint8_t { Closed, Serial, Stdio, Loopback, Handle, Tcp };

struct ModemLines {
    bool dcd = false, cts = false, dsr = false, ri = false;
};

inline constexpr std::size_t OutputCapacity = 8192;
inline constexpr std::size_t InputCapacity = 4096;

struct Line {
    Kind kind = Kind::Closed;
    std::string name;  // as the sysop wrote it, for messages
    int inFd = -1;
    int outFd = -1;

    std::string in;  // received from the host, not yet taken by the UART
    std::size_t inPos = 0;
    std::string out;  // collected for the host
    bool outStalled = false;  // the host took no more at the last try
    bool endOfInput = false;  // the far end closed; carrier goes once `in` is taken
    bool hungUp = false;      // carrier gone for good
    bool hasModemLines = false;
    bool hardwareFlow = false;  // RTS/CTS flow control: output waits while the modem shows CTS off
    ModemLines host;  // the device's modem lines as last read (kinds with modem lines)
    std::uint8_t lineErrors = 0;  // LSR error bits to show with the next byte

    // What the UART last asked for.
    std::uint32_t speed = 0;  // bits per second, 0 until a divisor is programmed
    std::uint8_t format = 0x03;  // LCR bits 0..5
    bool dtr = false, rts = false;

    std::uint64_t hostWrites = 0;  // write calls that moved bytes (for benchmarks)

    // Descriptor kinds: the descriptor's file flags as the door found them (put back at close),
    // and the telnet protocol when the line speaks it.
    int savedFdFlags = -1;
    std::unique_ptr<telnet::Session> telnet;

    bool utf8 = false;  // the caller's terminal works in UTF-8 (set before the line is used)
    cp437::Utf8Reader utf8In;

    // Loopback (tests): what the UART sent, and the test's controls.
    std::string sent;
    bool stallOutput = false;
    void (*onService)(Line& line) = nullptr;
};

// Opens the host end the text names (the words in any letter case):
//   STDIO                  standard input and output
//   HANDLE <n>             descriptor n, left open by the BBS: raw bytes both ways
//   SOCKET <n>             descriptor n, a socket that speaks telnet
//   TCP <host>:<port>      a connection made to host and port, speaking telnet (a BBS that waits
//                          for its door on a local port); with the word RAW after it, raw bytes
//   anything else          a device path
// On failure the line stays closed and reason holds the host's words ("Permission denied").
// Descriptors of HANDLE and SOCKET stay open when the line closes; a TCP connection is closed.
bool Open(Line& line, std::string_view text, std::string& reason);
// Whether the text names standard input and output.
bool NamesStdio(std::string_view text);
// The kind of line Open makes of the text.
Kind KindNamed(std::string_view text);
void OpenLoopback(Line& line);
bool IsOpen(const Line& line);
// Hands the remaining output to the host (waiting at most maxWaitMs for it to drain), puts the
// host's settings back and closes. Standard input and output stay open.
void Close(Line& line, int maxWaitMs = 1000);

// The UART side.
int TakeByte(Line& line);  // the next received byte, or -1
std::uint8_t TakeLineErrors(Line& line);
bool HasRoom(const Line& line);
void PutByte(Line& line, std::uint8_t byte);
ModemLines Modem(const Line& line);
void SetFormat(Line& line, std::uint16_t divisor, std::uint8_t lcr);
void SetControl(Line& line, bool dtr, bool rts);

// What a resident driver that keeps its buffers in the line asks besides: the received bytes
// not yet taken, the bytes not yet handed to the host, and throwing either away.
std::size_t InputHeld(const Line& line);
std::size_t OutputHeld(const Line& line);
void PurgeInput(Line& line);
void PurgeOutput(Line& line);

// 115200 / divisor to the nearest bit per second (0 for divisor 0): a device line is set to that
// speed exactly.
std::uint32_t SpeedOfDivisor(std::uint16_t divisor);

// The host side. Service reads what has arrived, writes what is collected and reads the modem
// lines; the ready arguments hold the poll() events seen on the input and output descriptors
// (0 when not known).
void Service(Line& line, short inputReady, short outputReady);
// Writes what is collected, without waiting.
void Flush(Line& line);
// For the idle wait: the descriptor to watch on the input side (input: true) or the output side,
// and the events wanted; -1 when nothing is to be watched there.
int WaitDescriptor(const Line& line, bool input, short* events);

// Loopback controls for tests.
void LoopbackInject(Line& line, std::string_view bytes);
std::string LoopbackTakeSent(Line& line);
void LoopbackSetCarrier(Line& line, bool on);
void LoopbackSetCts(Line& line, bool on);
void LoopbackSetModem(Line& line, ModemLines lines);
void LoopbackStall(Line& line, bool stalled);
void LoopbackLineError(Line& line, std::uint8_t lsrBits);

}  // namespace line
