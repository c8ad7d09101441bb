// A resident FOSSIL driver on INT 14h, as a sysop's PC would have one loaded before the door
// starts, answering over the COM ports' host lines (platform/pc/resident.h).
//
// Every call has AH = the function and DX = the port (0 is COM1). Functions:
//   00h  set speed and format from AL: bits 7..5 the speed code (010 300, 011 600, 100 1200,
//        101 2400, 110 4800, 111 9600, 000 19200, 001 38400), bits 4..3 parity (01 odd, 11 even,
//        else none), bit 2 two stop bits, bits 1..0 data bits - 5. As a BNU driver, with
//        BX = CX = 69DCh, code 011 is 57600 and code 100 is 115200. Answers the status in AX.
//   01h  queue AL for sending, waiting while the line is full (dropped when carrier goes).
//   02h  the next received byte in AL, waiting for it while carrier lasts (AX = 8000h: none).
//   03h  status: AH bit 0 data ready, bit 5 room to queue, bit 6 all handed to the line;
//        AL the modem lines (bit 7 carrier detect, 10h CTS, 20h DSR, 40h RI) with bit 3 set.
//   04h  initialise: when the port's host line opens, AX = 1954h, BL = 1Bh (the highest
//        function), BH = the driver's revision, and DTR and RTS raised; else AX is left alone.
//   05h  deinitialise (the line and DTR stay as they are: the modem keeps the call).
//   06h  DTR: AL 0 lowers it, 1 raises it.
//   08h  returns when every queued byte is handed to the line (or carrier is gone).
//   09h, 0Ah  throw away the queued output, the received input.
//   1Bh  the 19-byte information block into ES:DI (at most CX bytes; AX = bytes given):
//        0 its size, 2 version 5, 3 revision, 4 far pointer to the zero-terminated
//        identification, 8/10 receive buffer size/free, 12/14 transmit buffer size/free,
//        16 screen width 80, 17 height 25, 18 the last speed code.
// Other functions do nothing.
#pragma once

namespace pc {

struct FossilStandIn {
    // False: installing leaves vector 14h at its power-on value, as on a PC with no driver
    // loaded (initialise then answers no 1954h and the information block stays empty).
    bool Loaded = true;
    // Identify as a BNU driver (the identification text says so) and take BNU's form of the
    // speeds above 38400.
    bool Bnu = false;
};

extern FossilStandIn FossilSettings;

inline constexpr const char* FossilIdent = "Vexal FOSSIL driver for Linux";
inline constexpr const char* FossilBnuIdent = "Vexal FOSSIL driver for Linux, BNU speed calls";

// Puts the driver on vector 14h with FossilSettings as they are now.
void InstallFossil();
void ResetFossil();

}  // namespace pc
