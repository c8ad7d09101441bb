#include "serial/port_layer.h"

#include <span>

#include "config/caller_info.h"
#include "platform/pc/interrupts.h"
#include "serial/digi_driver.h"
#include "serial/fossil_driver.h"
#include "serial/uart_driver.h"

PortLayerState PortLayer;

namespace {

constexpr PortTable DefaultTable{{0x3F8, 0x2F8, 0x3E8, 0x2E8}, {4, 3, 4, 3}};

bool ContainsBnu(const Text& text) {
    std::string_view s = text.view();
    for (std::size_t i = 0; i + 3 <= s.size(); ++i) {
        auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
        if (up(s[i]) == 'B' && up(s[i + 1]) == 'N' && up(s[i + 2]) == 'U') return true;
    }
    return false;
}

}  // namespace

void PortLayerInit() { PortLayer = PortLayerState{}; }

void PortGetDefaultTable(PortTable& table) { table = DefaultTable; }

void PortSetTable(const PortTable& table) {
    for (std::uint8_t i = 0; i < 4; ++i) {
        UartDriver.Ports[i + 1].Base = table.Base[i];
        UartDriver.Ports[i + 1].Irq = table.Irq[i];
    }
}

void PortUseFossil(Text& ident) {
    PortLayer.Driver = PortDriver::Fossil;
    std::uint16_t inSize = 0, inFree = 0, outSize = 0, outCount = 0;
    PortDriverInfo(inSize, inFree, outSize, outCount, ident);
    if (ContainsBnu(ident)) PortLayer.BnuFossil = true;
}

void PortUseDigi(Text& ident) {
    PortLayer.Driver = PortDriver::DigiBoard;
    ident = DigiIdent(PortLayer.DigiPort);
}

void PortUseInternal() { PortLayer.Driver = PortDriver::InternalUart; }

void PortOpen(std::uint8_t port) {
    switch (PortLayer.Driver) {
    case PortDriver::Fossil:
        PortLayer.FossilPort = static_cast<std::uint16_t>(port - 1);
        if (CallerInfo.ExtendedFossil) {
            FossilPurgeOutput(PortLayer.FossilPort);
            FossilPurgeInput(PortLayer.FossilPort);
            PortLayer.PortOpenOk = true;
        } else {
            FossilDeinitialise(PortLayer.FossilPort);
            PortLayer.PortOpenOk = FossilInitialise(PortLayer.FossilPort);
        }
        break;
    case PortDriver::InternalUart:
        PortLayer.UartPort = port;
        UartCloseAll();
        PortLayer.PortOpenOk = UartOpen(port, PortLayer.UartInSize, PortLayer.UartOutSize);
        break;
    case PortDriver::DigiBoard:
        PortLayer.DigiPort = static_cast<std::uint16_t>(port - 1);
        PortLayer.PortOpenOk = DigiOpen(PortLayer.DigiPort);
        break;
    }
}

void PortSetSpeed(std::int32_t speed) {
    switch (PortLayer.Driver) {
    case PortDriver::Fossil:
        if (!CallerInfo.ExtendedFossil) FossilSetSpeed(PortLayer.FossilPort, speed, PortLayer.BnuFossil);
        break;
    case PortDriver::InternalUart:
        UartSetLine(PortLayer.UartPort, speed, 8, 'N', 1);
        break;
    case PortDriver::DigiBoard:
        DigiSetSpeed(PortLayer.DigiPort);
        break;
    }
}

namespace {

// The only hardware flow control: a byte waits for the holding register and for clear-to-send,
// for as long as carrier lasts. False when carrier went first.
bool UartReadyToSend() {
    while (UartCtsOff(PortLayer.UartPort) || UartTxBusy(PortLayer.UartPort)) {
        if (!PortCarrier()) return false;
        pc::WaitForInterrupt();
    }
    return true;
}

}  // namespace

void PortSend(std::uint8_t ch) {
    switch (PortLayer.Driver) {
    case PortDriver::Fossil:
        FossilTransmit(PortLayer.FossilPort, ch);
        break;
    case PortDriver::InternalUart:
        if (UartReadyToSend()) UartWrite(PortLayer.UartPort, ch);
        break;
    case PortDriver::DigiBoard:
        while (!DigiTxReady) {
            if (!PortCarrier()) return;  // which also reads the flag again
            if (!DigiTxReady) pc::WaitForInterrupt();
        }
        DigiTransmit(PortLayer.DigiPort, ch);
        break;
    }
}

void PortSendBlock(std::string_view bytes) {
    if (PortLayer.Driver != PortDriver::InternalUart) {
        for (char c : bytes) PortSend(static_cast<std::uint8_t>(c));
        return;
    }
    // As PortSend byte by byte: a byte that finds carrier gone is dropped, and one that finds the
    // chip ready takes with it those after it that the chip takes at once.
    const std::uint8_t port = PortLayer.UartPort;
    auto rest = std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    while (!rest.empty()) {
        if (!UartReadyToSend()) {
            rest = rest.subspan(1);
            continue;
        }
        std::size_t taken = UartWriteBlock(port, rest);
        if (taken == 0) {  // the driver's own way (a closed port drops the byte)
            UartWrite(port, rest.front());
            taken = 1;
        }
        rest = rest.subspan(taken);
    }
}

bool PortCharWaiting() {
    switch (PortLayer.Driver) {
    case PortDriver::Fossil:
        return FossilDataReady(PortLayer.FossilPort);
    case PortDriver::InternalUart:
        return UartCount(PortLayer.UartPort, 'I') != PortLayer.UartInSize;
    case PortDriver::DigiBoard:
        return DigiDataReady(PortLayer.DigiPort);
    }
    return false;
}

void PortReceive(std::uint8_t& ch) {
    switch (PortLayer.Driver) {
    case PortDriver::Fossil:
        ch = FossilReceive(PortLayer.FossilPort);
        return;
    case PortDriver::InternalUart:
        ch = UartRead(PortLayer.UartPort);
        return;
    case PortDriver::DigiBoard:
        ch = DigiReceive(PortLayer.DigiPort);
        return;
    }
    ch = 0;
}

bool PortCarrier() {
    switch (PortLayer.Driver) {
    case PortDriver::Fossil:
        return FossilCarrier(PortLayer.FossilPort);
    case PortDriver::InternalUart:
        return UartCarrier(PortLayer.UartPort);
    case PortDriver::DigiBoard:
        return DigiCarrier(PortLayer.DigiPort);
    }
    return false;
}

void PortFlush() {
    switch (PortLayer.Driver) {
    case PortDriver::Fossil:
        FossilFlush(PortLayer.FossilPort);
        break;
    case PortDriver::InternalUart:
        UartFlush(PortLayer.UartPort);
        break;
    case PortDriver::DigiBoard:
        DigiFlush(PortLayer.DigiPort);
        break;
    }
}

void PortClose(std::uint8_t port) {
    switch (PortLayer.Driver) {
    case PortDriver::Fossil:
        FossilDeinitialise(PortLayer.FossilPort);
        break;
    case PortDriver::InternalUart:
        UartClose(port);
        break;
    case PortDriver::DigiBoard:
        break;
    }
}

void PortDriverInfo(std::uint16_t& inSize, std::uint16_t& inFree, std::uint16_t& outSize, std::uint16_t& outCount,
                    Text& ident) {
    switch (PortLayer.Driver) {
    case PortDriver::Fossil: {
        FossilInfo info;
        FossilDriverInfo(PortLayer.FossilPort, info);
        inSize = info.InSize;
        inFree = info.InFree;
        outSize = info.OutSize;
        outCount = info.OutFree;
        ident = info.Ident;
        break;
    }
    case PortDriver::InternalUart:
        inSize = PortLayer.UartInSize;
        inFree = UartCount(PortLayer.UartPort, 'I');
        outSize = PortLayer.UartOutSize;
        outCount = UartCount(PortLayer.UartPort, 'O');
        break;
    case PortDriver::DigiBoard:
        break;
    }
}
