// What the two resident-driver stand-ins on INT 14h (pc/fossil.h, pc/digiboard.h)
// share: port DX 0..3 is COM1..COM4, driven straight on that COM port's host line
// (platform/pc/bus.h) with no UART in between; the line's own buffers are the driver's buffers.
// A driver holds the caller back (the line's RTS low, so the host is not read) while its receive
// buffer is nearly full.
#pragma once

#include <cstdint>

#include "platform/line/line.h"

namespace pc {

// How a call wants the port's host line: only when it is open already (a call that needs no
// line), opened on first use, or opened again after a failure (the initialise or open call).
enum class LineUse { IfOpen, Open, Retry };

// The host line behind port, after the lines were serviced; nullptr when the port is not
// COM1..COM4 or its line is not (or does not get) open. A line that failed to open is tried
// again only with LineUse::Retry; until then the port answers as one with nothing behind it.
line::Line* ResidentLine(std::uint16_t port, LineUse use = LineUse::Open);

// The waits of a driver, each keeping the lines serviced and giving up when carrier is gone:
// for room to queue a byte (false: none came), for a received byte (-1: none came), and until
// every queued byte is handed to the host.
bool WaitForRoom(line::Line& l);
int WaitForByte(line::Line& l);
void WaitUntilSent(line::Line& l);

// The line as both drivers' status calls show it in AH: 01h a received byte waits, 20h there is
// room to queue one, 40h everything queued is handed to the host. A port with nothing behind it
// (nullptr) shows 60h: nothing waits either way.
std::uint8_t LineStatus(const line::Line* l);
// The modem lines as a modem status register shows them (CTS 10h, DSR 20h, RI 40h, DCD 80h).
std::uint8_t ModemStatus(const line::Line& l);

// Both stand-ins' settings back to start, and no port tried yet.
void ResetResidentDrivers();

}  // namespace pc
