// The calls the port layer makes to a resident FOSSIL driver (INT 14h, DX = the port - 1).
// Until the FOSSIL stand-in exists they answer as if no driver were loaded: initialisation
// fails, nothing is received, there is no carrier and the information block is empty.
#pragma once

#include <cstdint>

#include "platform/counted_text.h"

struct FossilInfo {
    std::uint16_t InSize = 0;
    std::uint16_t InFree = 0;
    std::uint16_t OutSize = 0;
    std::uint16_t OutFree = 0;
    CountedText<62> Ident;
};

void FossilDeinitialise(std::uint16_t port);  // 05h
bool FossilInitialise(std::uint16_t port);    // 04h: true when AX comes back 1954h
void FossilPurgeOutput(std::uint16_t port);   // 09h
void FossilPurgeInput(std::uint16_t port);    // 0Ah
void FossilSetSpeed(std::uint16_t port, std::int32_t speed, bool bnu);  // 00h
void FossilTransmit(std::uint16_t port, std::uint8_t ch);              // 01h, waits itself
bool FossilDataReady(std::uint16_t port);     // 03h, AH bit 0
std::uint8_t FossilReceive(std::uint16_t port);  // 03h, then 02h when a byte waits; else 0
bool FossilCarrier(std::uint16_t port);       // 03h, AL bit 7
void FossilFlush(std::uint16_t port);         // 08h
void FossilDriverInfo(std::uint16_t port, FossilInfo& info);  // 1Bh
