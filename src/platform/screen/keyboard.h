// The local keyboard, as the PC's BIOS gave it to the program: a key-pressed test and a key
// read. An extended key (function keys, arrows, Home and so on) arrives as 0 followed by its PC
// scan code.
#pragma once

#include <cstdint>
#include <string_view>

namespace keyboard {

inline constexpr std::uint8_t ScanF1 = 59;  // F1..F10 are 59..68
inline constexpr std::uint8_t ScanF10 = 68;
inline constexpr std::uint8_t ScanHome = 71;
inline constexpr std::uint8_t ScanUp = 72;
inline constexpr std::uint8_t ScanPageUp = 73;
inline constexpr std::uint8_t ScanLeft = 75;
inline constexpr std::uint8_t ScanRight = 77;
inline constexpr std::uint8_t ScanEnd = 79;
inline constexpr std::uint8_t ScanDown = 80;
inline constexpr std::uint8_t ScanPageDown = 81;
inline constexpr std::uint8_t ScanInsert = 82;
inline constexpr std::uint8_t ScanDelete = 83;

// Both check for a pending Ctrl-Break first (platform/dos/signals.h).
bool KeyPressed();
// The next key; when none is waiting it waits, keeping the program serviced.
std::uint8_t ReadKey();
// Takes the extended key with this scan code out of the keys waiting, wherever it stands, and
// leaves the others in order: for a sysop key that must act while the program reads no keys.
bool TakeExtended(std::uint8_t scanCode);
// No key can come any more: there is no local keyboard, or its terminal has hung up (SIGHUP, or
// the terminal gone). A local run asks it, since nobody is left there to play.
bool Gone();
// ReadKey, except that it gives -1 as soon as no key can come any more.
int ReadKeyUnlessGone();

// Where keys come from: the sysop's terminal (platform/screen/view.h starts it), nowhere (a headless
// screen, or the caller on standard input and output), or a script (tests).
//
// With the terminal, readTerminal takes what has arrived without waiting and hands it to
// Enqueue. KeyPressed is called in tight loops, so it calls readTerminal at most once a
// millisecond; the idle wait reads the terminal as soon as it is readable besides.
using TerminalReader = void (*)();
void UseTerminal(TerminalReader readTerminal);
void UseNone();
void UseScript();

// The script: keys as bytes, and extended keys. Reading from an empty script ends the test with
// ScriptExhausted instead of waiting for ever.
void Push(std::string_view keys);
void PushExtended(std::uint8_t scanCode);
bool ScriptEmpty();
struct ScriptExhausted {};

// The terminal's reader hands decoded keys to the queue (used by the view).
void Enqueue(std::uint8_t key);
void EnqueueExtended(std::uint8_t scanCode);

void Reset();  // no keys, no source

}  // namespace keyboard
