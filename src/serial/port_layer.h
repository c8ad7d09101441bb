// The port layer: the only door to the caller's line. Start-up selects one driver (FOSSIL, the
// internal UART driver or DigiBoard); every operation then forwards to it, translating the port
// number and the result.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "base/counted_text.h"

enum class PortDriver : std::uint8_t { Fossil = 0, InternalUart = 1, DigiBoard = 3 };

// The internal driver's four ports, COM1..COM4.
struct PortTable {
    std::array<std::uint16_t, 4> Base{};
    std::array<std::uint8_t, 4> Irq{};
};

struct PortLayerState {
    PortDriver Driver = PortDriver::InternalUart;
    std::uint8_t UartPort = 1;        // the internal driver's port, set by PortOpen
    std::uint16_t UartInSize = 2048;  // buffer sizes handed to the internal driver at open
    std::uint16_t UartOutSize = 2048;
    std::uint16_t FossilPort = 0;  // port - 1, set by PortOpen
    std::uint16_t DigiPort = 0;    // port - 1, set by PortOpen
    bool PortOpenOk = false;       // the outcome of the last PortOpen
    bool BnuFossil = false;        // the FOSSIL driver is BNU: its own form of the speed call
};

extern PortLayerState PortLayer;

void PortLayerInit();
void PortGetDefaultTable(PortTable& table);
void PortSetTable(const PortTable& table);
void PortUseFossil(Text& ident);
void PortUseDigi(Text& ident);
void PortUseInternal();
void PortOpen(std::uint8_t port);
void PortSetSpeed(std::int32_t speed);
void PortSend(std::uint8_t ch);
// The same for each of the bytes in turn.
void PortSendBlock(std::string_view bytes);
bool PortCharWaiting();
void PortReceive(std::uint8_t& ch);
bool PortCarrier();
void PortFlush();
void PortClose(std::uint8_t port);
void PortDriverInfo(std::uint16_t& inSize, std::uint16_t& inFree, std::uint16_t& outSize, std::uint16_t& outCount,
                    Text& ident);
