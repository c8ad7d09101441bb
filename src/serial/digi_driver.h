// The calls the port layer makes to a resident DigiBoard driver (INT 14h, DX = the port - 1).
// Until the DigiBoard stand-in exists they answer as if no driver were loaded: the open fails,
// nothing is received, there is no carrier and the identification is empty.
#pragma once

#include <cstdint>

#include "platform/counted_text.h"

// Whether the last status or transmit answer showed room to transmit.
extern bool DigiTxReady;

bool DigiOpen(std::uint16_t port);                  // 0Ch, then F4h; DigiTxReady := false
void DigiSetSpeed(std::uint16_t port);              // 09h
void DigiTransmit(std::uint16_t port, std::uint8_t ch);  // 01h, refreshes DigiTxReady
bool DigiDataReady(std::uint16_t port);             // 03h, AH bit 0
std::uint8_t DigiReceive(std::uint16_t port);       // 03h, then 02h; 0 when none or with an error
bool DigiCarrier(std::uint16_t port);               // 03h, AL bit 7; refreshes DigiTxReady
void DigiFlush(std::uint16_t port);                 // 11h
Text DigiIdent();                                   // 06h three times
