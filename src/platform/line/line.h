// platform/line: the host end of each COM port. The line (line.h) and its kinds (kinds.h: serial
// device, standard I/O, inherited descriptor or socket, TCP, loopback) and telnet on a socket
// (telnet.h). line.cpp holds opening, input and the modem lines; output_queue.cpp the output
// with its stall and drain; line_text.cpp the words that name a line; fd_io.cpp and
// raw_terminal.cpp what the descriptor kinds share.
//
// A host line: the host's end of one COM port's cable (Linux here; Windows in line/windows/, where
// a channel of reader and writer threads stands in for the non-blocking descriptors). The UART
// model (platform/pc/uart.h) takes received bytes from it one at a time and hands it the bytes it
// sends; the line talks to the host in large reads and writes when it is serviced (at most about
// once a millisecond, at waits, at flushes and when its output is full), never a system call per
// byte.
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
// SIGHUP (platform/dos/signals.h) and a caller who takes no byte of pending output for too long
// (StallLimitMs) each turn the carrier off for good. Bytes the caller sent before an end of
// input are still delivered first. Input and output are binary: no echo, no line-end
// translation; the host's settings are put back when the line closes.
//
// Flow control: while the far end's RTS (the UART's, or a resident driver's) is low the line
// reads nothing from the host, so what the caller types ahead waits in the host (the pty, the
// socket, the serial device's own buffer and, on a real port, the modem held back by RTS)
// instead of being lost.
//
// Output is written to the host when the program waits and when the buffer fills, so a screen
// goes out in one write; a full buffer is written up to the start of an unfinished escape
// sequence, so the caller's terminal never waits in the middle of one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/caller_line.h"
#include "platform/dos/cp437.h"
#include "platform/dos/signals.h"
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
    std::uint64_t outSince = 0;  // when pending output last moved (systime::Milliseconds)
    std::uint64_t drainSince = 0;  // at the end: when output first waited (0: not yet)
    std::size_t drainBytes = 0;    // what was left then, and all queued since
    std::uint64_t modemReadAt = 0;  // when the modem lines were last read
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
    // A terminal read as raw bytes (standard input, HANDLE): the idle wait may sleep in its read.
    // Linux: a second open of it that blocks, for that read, and a spare of the same to put back
    // after a signal (platform/dos/signals.h); -1 until the first such sleep.
    bool inTerminal = false;
    bool sleepFailed = false;  // the second open could not be made: the wait polls
    int sleepFd = -1;
    int sleepSpare = -1;

    bool utf8 = false;  // the caller's terminal works in UTF-8 (set before the line is used, or by SetUtf8)
    cp437::Utf8Reader utf8In;

    // Loopback (tests): what the UART sent, and the test's controls.
    std::string sent;
    bool stallOutput = false;
    std::size_t takesAtMost = 0;  // the most one write hands the test's caller (0: all of it)
    bool ignoresRts = false;  // a far end without flow control: it sends whatever RTS says
    void (*onService)(Line& line) = nullptr;
};

// Opens the host end the text names (the words in any letter case):
//   STDIO                  standard input and output
//   HANDLE <n>             descriptor n, left open by the BBS: raw bytes both ways
//   SOCKET <n>             descriptor n, a socket that speaks telnet
//   TCP <host>:<port>      a connection made to host and port, speaking telnet (a BBS that waits
//                          for its door on a local port); with the word RAW after it, raw bytes
//   UNIX <path>            the same on a Unix-domain socket (WWIV's socket mode; Linux only)
//   anything else          a device path
// On failure the line stays closed and reason holds the host's words ("Permission denied").
// Descriptors of HANDLE and SOCKET stay open when the line closes; a TCP connection is closed.
bool Open(Line& line, std::string_view text, std::string& reason);
// Whether the text names standard input and output.
bool NamesStdio(std::string_view text);
// The kind of line Open makes of the text.
Kind KindNamed(std::string_view text);
// The host objects the text names, for telling the caller's line from the sysop's terminal and
// standard error (dos::SetCallerLine): standard input and output for STDIO, the inherited
// descriptor of HANDLE and SOCKET, the device of a path; nothing for a connection the door makes.
std::vector<dos::HostObject> ObjectsNamed(std::string_view text);
void OpenLoopback(Line& line);
bool IsOpen(const Line& line);
// Hands the remaining output to the host (for as long as the caller takes it, within the limits
// of the end's drain below), puts the host's settings back and closes. Standard input and output
// stay open.
void Close(Line& line);

// A caller who takes no byte of pending output for this long while the run goes on is treated
// as gone.
//
// Once the program is ending (EndingRun), every byte still queued goes to a caller who reads,
// however slowly, but within bounds that fit the line: the drain ends when the carrier drops,
// when the caller has taken nothing for the time a kilobyte needs at the line's speed, twice,
// and five seconds more, and at the latest when what was left, and what came after it, has had four
// times its time at the line's speed and five seconds more.
inline constexpr std::uint32_t StallLimitMs = 120'000;
void EndingRun(bool ending = true);
// Once the run is ending nobody reads what the caller sent: an end of input drops the carrier at
// once, whatever came before it.
bool RunEnding();
std::uint32_t StallLimit(const Line& line);

// The caller's terminal found out at the start of a run. SetUtf8: from now on the caller's
// terminal works in UTF-8 (or not); bytes handed to the line before stay as they were sent.
// AskTerminalType: on a telnet line, asks for the terminal's name (telnet.h); elsewhere nothing.
// TerminalType: the name the caller gave, as far as it has come; empty without one.
void SetUtf8(Line& line, bool utf8);
void AskTerminalType(Line& line);
std::string_view TerminalType(const Line& line);

// The UART side.
int TakeByte(Line& line);  // the next received byte, or -1
// Whether the far end holds its bytes back now: the UART's RTS is low.
inline bool HoldsBack(const Line& line) { return !line.rts && !line.ignoresRts; }
std::uint8_t TakeLineErrors(Line& line);
inline bool HasRoom(const Line& line) { return line.hungUp || line.out.size() < OutputCapacity; }
void PutByte(Line& line, std::uint8_t byte);
// The modem lines as the UART sees them: carrier goes with a hang-up, once what came before an
// end of input is taken (or the run is ending), and with SIGHUP.
inline ModemLines Modem(const Line& line) {
    if (line.kind == Kind::Closed) return ModemLines{};
    // A line without modem lines has carrier while it is open.
    ModemLines m = line.hasModemLines ? line.host : ModemLines{true, true, true, false};
    if (line.hungUp || (line.endOfInput && (line.inPos >= line.in.size() || RunEnding())) || signals::HangupSeen())
        m.dcd = false;
    return m;
}
void SetFormat(Line& line, std::uint16_t divisor, std::uint8_t lcr);
void SetControl(Line& line, bool dtr, bool rts);

// What a resident driver that keeps its buffers in the line asks besides: the received bytes
// not yet taken, the bytes not yet handed to the host, and throwing either away.
inline std::size_t InputHeld(const Line& line) { return line.in.size() - line.inPos; }
inline std::size_t OutputHeld(const Line& line) { return line.out.size(); }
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
// and the events wanted; -1 when nothing is to be watched there. WakeAt: when the line must be
// serviced although its descriptors stay quiet (the stall limit, the modem lines of a serial
// port, which poll() does not watch); events::NoWake for never.
int WaitDescriptor(const Line& line, bool input, short* events);
std::uint64_t WakeAt(const Line& line);
// The idle wait's sleep in the line's own read (events::Source::sleepIn), when its input side
// wants events::SleepsIn: takes in what arrives, asleep until bytes come, the end of input or a
// signal; ready is then what Service is to be told. False when the line cannot (the wait polls).
bool SleepRead(Line& line, short* ready);

// Loopback controls for tests.
void LoopbackInject(Line& line, std::string_view bytes);
std::string LoopbackTakeSent(Line& line);
void LoopbackSetCarrier(Line& line, bool on);
void LoopbackSetCts(Line& line, bool on);
void LoopbackSetModem(Line& line, ModemLines lines);
void LoopbackStall(Line& line, bool stalled);
// A caller who reads a little at a time: a write takes at most bytesPerWrite, and the line then
// stalls until the test lets the caller read again (LoopbackStall(line, false)).
void LoopbackTakeAtMost(Line& line, std::size_t bytesPerWrite);
void LoopbackLineError(Line& line, std::uint8_t lsrBits);

}  // namespace line
