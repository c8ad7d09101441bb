// The program's own interrupt-driven driver for 8250/16450 serial ports, COM1..COM4.
//
// Received bytes are collected by UartInterruptHandler into a receive ring buffer; bytes to send
// wait in a transmit ring buffer that the same handler empties whenever the UART's transmitter
// holding register is free. The driver talks only to the PC: the UART and 8259 registers through
// the I/O bus, the interrupt flag, and DOS INT 21h functions 35h and 25h for the vector.
//
// Ring buffers: the producer first advances its head (wrapping at the size) and then stores
// there; the consumer first advances its tail and then takes the byte there. Head equal to tail
// is empty or full according to the status bits, so a buffer holds its full size.
//
// Flow control: when the receive buffer is nearly full the handler lowers RTS, and UartRead
// raises it again once the buffer is half empty, so a caller's type-ahead waits on the far side
// of the cable instead of being dropped. DTR and OUT2 stay on throughout.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/pc/registers.h"

inline constexpr std::uint8_t UartPortCount = 4;

// Status bits of a port's buffers.
inline constexpr std::uint8_t RxEmpty = 0x01;
inline constexpr std::uint8_t RxFull = 0x02;
inline constexpr std::uint8_t TxEmpty = 0x04;
inline constexpr std::uint8_t TxFull = 0x08;

struct UartPort {
    std::uint16_t Base = 0;  // I/O base address, from the port table
    std::uint8_t Irq = 0;    // IRQ line 0..15, from the port table
    bool Open = false;
    std::vector<std::uint8_t> InBuf;  // allocated at open, released at close
    std::uint16_t InSize = 0;
    std::uint16_t InHead = 0;  // the byte the handler stored last
    std::uint16_t InTail = 0;  // the byte UartRead took last
    std::vector<std::uint8_t> OutBuf;
    std::uint16_t OutSize = 0;
    std::uint16_t OutHead = 0;  // the byte UartWrite queued last
    std::uint16_t OutTail = 0;  // the byte the handler sent last
    std::uint8_t Status = RxEmpty | TxEmpty;
    bool RtsLowered = false;  // the caller is held back: the receive buffer is nearly full
};

struct UartDriverState {
    std::array<UartPort, UartPortCount + 1> Ports;  // indexed 1..4; 0 is not used
    std::uint8_t SavedIer = 0;  // IER found at the most recent open, written back at close
    std::array<pc::FarPointer, 16> SavedVectors{};  // by IRQ: the vector before the handler came
    bool SlaveIrq = false;  // the most recently opened port is on the slave controller
};

extern UartDriverState UartDriver;

void UartInit();
bool UartOpen(std::uint8_t port, std::uint16_t inSize, std::uint16_t outSize);
void UartSetLine(std::uint8_t port, std::int32_t speed, std::uint8_t dataBits, char parity, std::uint8_t stopBits);
void UartClose(std::uint8_t port);
void UartCloseAll();
void UartResetBuffers(std::uint8_t port, char which);  // I, O or B, either case
std::uint16_t UartCount(std::uint8_t port, char which);  // I: free receive space; O: bytes to send
std::uint8_t UartRead(std::uint8_t port);
void UartWrite(std::uint8_t port, std::uint8_t byte);
// With nothing waiting in the transmit buffer: hands the chip the bytes one after another, as
// the handler does for UartWrite's, for as long as its holding register empties at once, and
// returns how many it took. A screen then costs one interrupt, not one a byte. Those the chip
// cannot take at once stay the caller's, and the driver is left as after UartWrite of the last
// byte taken. 0 when the port is not open, or bytes wait in the buffer already.
std::size_t UartWriteBlock(std::uint8_t port, std::span<const std::uint8_t> bytes);
void UartFlush(std::uint8_t port);
bool UartCtsOff(std::uint8_t port);
bool UartTxBusy(std::uint8_t port);
bool UartCarrier(std::uint8_t port);
void UartInterruptHandler(pc::Registers& regs);
