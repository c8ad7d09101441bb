// A resident DigiBoard driver on INT 14h, as a sysop's PC with a multi-port board would have
// one loaded, answering over the COM ports' host lines (platform/pc/resident.h). The board's
// ports are COM1..COM4 of the virtual PC, its speed and format those the host line already has.
//
// Every call has AH = the function and DX = the port (0 is COM1). Functions:
//   01h  queue AL for sending, waiting while the line is full (dropped when carrier goes);
//        AH the status as for 03h.
//   02h  the next received byte in AL, waiting for it while carrier lasts; AH its line errors
//        (02h overrun, 04h parity, 08h framing, 10h break), 80h when none came.
//   03h  status: AH bit 0 data ready, bit 5 transmitter ready (room to queue), bit 6 all handed
//        to the line; AL the modem lines (bit 7 carrier detect, 10h CTS, 20h DSR, 40h RI).
//   06h  driver information: AL = FFh gives ES:BX, the zero-terminated driver name; AL = 01h
//        the version in BX and the release in AX; AL = 02h the board type (1..5) in AL; any
//        other AL answers AH = FFh.
//   09h  line settings: the port keeps what the board was set up with (the host line's own).
//   0Ch  open the port: AH = 0, DTR and RTS raised, when its host line opens; else AH = FFh.
//   11h  returns when every queued byte is handed to the line (or carrier is gone).
//   F4h  handshake mode (AL = 00h: none); the host line needs none of its own.
// Other functions do nothing.
#pragma once

#include <cstdint>

namespace pc {

struct DigiBoardStandIn {
    // False: installing leaves vector 14h at its power-on value, as on a PC with no driver.
    bool Loaded = true;
};

extern DigiBoardStandIn DigiBoardSettings;

inline constexpr const char* DigiBoardName = "VexDigi";  // the driver's name, at most 8 bytes
inline constexpr std::uint16_t DigiBoardVersion = 2;
inline constexpr std::uint16_t DigiBoardRelease = 14;
inline constexpr std::uint8_t DigiBoardType = 3;

// Puts the driver on vector 14h.
void InstallDigiBoard();
void ResetDigiBoard();

}  // namespace pc
