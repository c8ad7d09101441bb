#include "serial/uart_driver.h"

#include <new>

#include "platform/pc/bus.h"
#include "platform/pc/interrupts.h"

UartDriverState UartDriver;

namespace {

// Register offsets from a port's base address.
constexpr std::uint8_t Rbr = 0, Thr = 0, Dll = 0, Ier = 1, Dlm = 1, Iir = 2, Lcr = 3, Mcr = 4, Lsr = 5, Msr = 6;

constexpr std::uint8_t IerEnabled = 0x0D;  // received data, line status, modem status
constexpr std::uint8_t IerThre = 0x02;
constexpr std::uint8_t McrOn = 0x0B;       // DTR, RTS, OUT2
constexpr std::uint8_t McrHold = 0x09;     // DTR, OUT2: RTS low holds the caller back

// A few bytes may still come after RTS drops (a modem's own buffer); RTS comes back once the
// buffer is half empty, so it does not flap with every byte taken.
constexpr std::uint16_t HoldMargin = 64;

// A safety net: a chip that never stops reporting events cannot hold the handler for ever.
constexpr unsigned MaxEventsPerInterrupt = 1u << 20;

bool InRange(std::uint8_t port) { return port >= 1 && port <= UartPortCount; }

UartPort* OpenPort(std::uint8_t port) {
    if (!InRange(port)) return nullptr;
    UartPort& p = UartDriver.Ports[port];
    return p.Open ? &p : nullptr;
}

template <std::uint8_t Reg>
std::uint8_t In(const UartPort& p) {
    return pc::InAt<Reg>(p.Base);
}
template <std::uint8_t Reg>
void Out(const UartPort& p, std::uint8_t value) {
    pc::OutAt<Reg>(p.Base, value);
}

std::uint16_t Advance(std::uint16_t index, std::uint16_t size) {
    return static_cast<std::uint16_t>(index + 1u >= size ? 0 : index + 1u);
}

std::uint16_t Held(std::uint16_t head, std::uint16_t tail, std::uint16_t size, bool full) {
    if (head > tail) return static_cast<std::uint16_t>(head - tail);
    if (head < tail) return static_cast<std::uint16_t>(size - (tail - head));
    return full ? size : 0;
}

std::uint16_t InHeld(const UartPort& p) { return Held(p.InHead, p.InTail, p.InSize, (p.Status & RxFull) != 0); }

bool NearlyFull(const UartPort& p) {
    const std::uint16_t margin = p.InSize / 4 < HoldMargin ? static_cast<std::uint16_t>(p.InSize / 4) : HoldMargin;
    return InHeld(p) + margin >= p.InSize;
}

void HoldCaller(UartPort& p, bool hold) {
    p.RtsLowered = hold;
    Out<Mcr>(p, hold ? McrHold : McrOn);
}

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

void SetVectorThroughDos(std::uint8_t vector, pc::FarPointer address) {
    pc::Registers r;
    r.AH() = 0x25;
    r.AL() = vector;
    r.DS = address.segment;
    r.DX = address.offset;
    pc::Intr(0x21, r);
}

pc::FarPointer GetVectorThroughDos(std::uint8_t vector) {
    pc::Registers r;
    r.AH() = 0x35;
    r.AL() = vector;
    pc::Intr(0x21, r);
    return pc::FarPointer{r.ES, r.BX};
}

void EndOfInterrupt() {
    pc::Out(0x20, 0x20);
    if (UartDriver.SlaveIrq) pc::Out(0xA0, 0x20);
}

// Lets the UART raise the transmitter interrupt again if it is enabled and THR is empty.
void RearmTransmitter(const UartPort& p) {
    std::uint8_t ier = In<Ier>(p);
    Out<Ier>(p, static_cast<std::uint8_t>(ier & ~IerThre));
    Out<Ier>(p, ier);
}

// While a port is open its IER is the driver's: the three enabled at open, and the
// transmitter's while something waits to be sent.
void ModemStatusEvent(UartPort& p) {
    In<Msr>(p);
    Out<Ier>(p, static_cast<std::uint8_t>((p.Status & TxEmpty) != 0 ? IerEnabled : IerEnabled | IerThre));
}

void HandleEvent(UartPort& p, std::uint8_t ident) {
    switch (ident) {
    case 0x06:
        In<Lsr>(p);
        RearmTransmitter(p);
        break;
    case 0x04: {
        std::uint8_t byte = In<Rbr>(p);
        p.Status = static_cast<std::uint8_t>(p.Status & ~RxEmpty);
        if ((p.Status & RxFull) == 0) {
            p.InHead = Advance(p.InHead, p.InSize);
            p.InBuf[p.InHead] = byte;
            if (p.InHead == p.InTail) p.Status = static_cast<std::uint8_t>(p.Status | RxFull);
        }
        if (!p.RtsLowered && NearlyFull(p)) HoldCaller(p, true);
        RearmTransmitter(p);
        break;
    }
    case 0x02:
        if ((p.Status & TxEmpty) == 0) {
            p.OutTail = Advance(p.OutTail, p.OutSize);
            Out<Thr>(p, p.OutBuf[p.OutTail]);
            if (p.OutTail == p.OutHead) p.Status = static_cast<std::uint8_t>(p.Status | TxEmpty);
        }
        p.Status = static_cast<std::uint8_t>(p.Status & ~TxFull);
        ModemStatusEvent(p);
        break;
    default:  // 00h
        ModemStatusEvent(p);
        break;
    }
}

void DiscardPending(const UartPort& p) {
    In<Msr>(p);
    In<Lsr>(p);
    In<Rbr>(p);
    In<Iir>(p);
}

}  // namespace

void UartInit() {
    for (std::uint8_t port = 1; port <= UartPortCount; ++port) {
        UartPort& p = UartDriver.Ports[port];
        p.Open = false;
        p.InBuf = {};
        p.OutBuf = {};
        p.InSize = p.OutSize = 0;
        p.InHead = p.InTail = p.OutHead = p.OutTail = 0;
        p.Status = RxEmpty | TxEmpty;
    }
    UartDriver.SavedVectors = {};
}

bool UartOpen(std::uint8_t port, std::uint16_t inSize, std::uint16_t outSize) {
    if (!InRange(port)) return false;
    UartPort& p = UartDriver.Ports[port];
    if (p.Open) return false;
    // A ring needs room for a byte, and the vector of an IRQ above 15 does not exist.
    if (inSize == 0 || outSize == 0 || p.Irq > 15) return false;
    // On Linux the chip's far end is a host line, which may fail to open.
    if (!pc::ConnectLine(p.Base)) return false;
    std::vector<std::uint8_t> inBuf, outBuf;
    try {
        inBuf.assign(inSize, 0);
        outBuf.assign(outSize, 0);
    } catch (const std::bad_alloc&) {
        return false;  // nothing changed yet
    }

    UartDriver.SlaveIrq = false;
    pc::Cli();
    UartDriver.SavedIer = In<Ier>(p);
    Out<Ier>(p, IerEnabled);
    DiscardPending(p);
    if (p.Irq >= 8) UartDriver.SlaveIrq = true;

    std::uint8_t vector = pc::IrqVector(p.Irq);
    pc::FarPointer handler = pc::CodeAddress(&UartInterruptHandler);
    pc::FarPointer current = GetVectorThroughDos(vector);
    // A second port on the same IRQ (or a reopened port) finds the handler there already; the
    // vector to hand back at the last close is the one from before the first installation.
    if (current != handler) UartDriver.SavedVectors[p.Irq] = current;
    SetVectorThroughDos(vector, handler);
    if (p.Irq >= 8) {
        pc::Out(0x21, static_cast<std::uint8_t>(pc::In(0x21) & ~0x04));
        pc::Out(0xA1, static_cast<std::uint8_t>(pc::In(0xA1) & ~(1u << (p.Irq - 8))));
    } else {
        pc::Out(0x21, static_cast<std::uint8_t>(pc::In(0x21) & ~(1u << p.Irq)));
    }
    Out<Mcr>(p, McrOn);
    p.RtsLowered = false;

    p.InSize = inSize;
    p.OutSize = outSize;
    p.InBuf = std::move(inBuf);
    p.OutBuf = std::move(outBuf);
    p.Open = true;
    pc::Sti();
    return true;
}

void UartSetLine(std::uint8_t port, std::int32_t speed, std::uint8_t dataBits, char parity, std::uint8_t stopBits) {
    UartPort* p = OpenPort(port);
    if (p == nullptr) return;
    pc::Cli();
    if (speed < 300) speed = 300;
    if (speed > 115200) speed = 115200;
    // 115200 / speed to the nearest whole number, halves up: the same divisor as 2304 / (speed /
    // 50) in floating point rounded, for every speed in the range, without the maths library.
    auto divisor = static_cast<std::uint16_t>((2 * 115200 + speed) / (2 * speed));

    std::uint8_t lcr = dataBits >= 5 && dataBits <= 8 ? static_cast<std::uint8_t>(dataBits - 5) : 3;
    if (stopBits == 2) lcr |= 0x04;
    switch (Upper(parity)) {
    case 'O': lcr |= 0x08; break;
    case 'E': lcr |= 0x18; break;
    case 'M': lcr |= 0x28; break;
    case 'S': lcr |= 0x38; break;
    default: break;
    }

    In<Lsr>(*p);
    In<Rbr>(*p);
    Out<Lcr>(*p, lcr);
    Out<Lcr>(*p, static_cast<std::uint8_t>(In<Lcr>(*p) | 0x80));
    Out<Dll>(*p, static_cast<std::uint8_t>(divisor & 0xFF));
    Out<Dlm>(*p, static_cast<std::uint8_t>(divisor >> 8));
    Out<Lcr>(*p, static_cast<std::uint8_t>(In<Lcr>(*p) & 0x7F));
    DiscardPending(*p);
    Out<Mcr>(*p, McrOn);
    p->RtsLowered = false;
    UartResetBuffers(port, 'B');
    EndOfInterrupt();
    pc::Sti();
}

void UartClose(std::uint8_t port) {
    UartPort* p = OpenPort(port);
    if (p == nullptr) return;
    pc::Cli();
    Out<Ier>(*p, UartDriver.SavedIer);
    p->Open = false;
    bool shared = false;
    for (std::uint8_t other = 1; other <= UartPortCount; ++other)
        if (other != port && UartDriver.Ports[other].Open && UartDriver.Ports[other].Irq == p->Irq) shared = true;
    if (!shared) SetVectorThroughDos(pc::IrqVector(p->Irq), UartDriver.SavedVectors[p->Irq]);
    DiscardPending(*p);
    p->InBuf = {};
    p->OutBuf = {};
    pc::Sti();
}

void UartCloseAll() {
    for (std::uint8_t port = 1; port <= UartPortCount; ++port)
        if (UartDriver.Ports[port].Open) UartClose(port);
}

void UartResetBuffers(std::uint8_t port, char which) {
    UartPort* p = OpenPort(port);
    if (p == nullptr) return;
    char w = Upper(which);
    if (w != 'I' && w != 'O' && w != 'B') return;
    // Called inside UartSetLine's own disabled stretch, so the flag is put back, not forced on.
    bool wasEnabled = pc::InterruptsEnabled();
    pc::Cli();
    if (w == 'I' || w == 'B') {
        p->InHead = p->InTail = 0;
        p->Status = static_cast<std::uint8_t>((p->Status | RxEmpty) & ~RxFull);
        DiscardPending(*p);
        if (p->RtsLowered) HoldCaller(*p, false);
    }
    if (w == 'O' || w == 'B') {
        p->OutHead = p->OutTail = 0;
        p->Status = static_cast<std::uint8_t>((p->Status | TxEmpty) & ~TxFull);
        In<Iir>(*p);
        In<Msr>(*p);
        In<Lsr>(*p);
    }
    if (wasEnabled) pc::Sti();
}

std::uint16_t UartCount(std::uint8_t port, char which) {
    const UartPort* p = OpenPort(port);
    if (p == nullptr) return 0;
    switch (Upper(which)) {
    case 'I':
        return static_cast<std::uint16_t>(p->InSize - InHeld(*p));
    case 'O':
        return Held(p->OutHead, p->OutTail, p->OutSize, (p->Status & TxFull) != 0);
    default:
        return 0;
    }
}

std::uint8_t UartRead(std::uint8_t port) {
    UartPort* p = OpenPort(port);
    if (p == nullptr) return 0;
    pc::Cli();
    if ((p->Status & RxEmpty) != 0) {
        pc::Sti();
        return 0;
    }
    p->InTail = Advance(p->InTail, p->InSize);
    std::uint8_t byte = p->InBuf[p->InTail];
    p->Status = static_cast<std::uint8_t>(p->Status & ~RxFull);
    if (p->InTail == p->InHead) p->Status = static_cast<std::uint8_t>(p->Status | RxEmpty);
    if (p->RtsLowered && InHeld(*p) <= p->InSize / 2) HoldCaller(*p, false);
    pc::Sti();
    return byte;
}

void UartWrite(std::uint8_t port, std::uint8_t byte) {
    UartPort* p = OpenPort(port);
    if (p == nullptr) return;
    if ((p->Status & TxFull) != 0) pc::Sti();
    while ((p->Status & TxFull) != 0) pc::WaitForInterrupt();
    pc::Cli();
    p->OutHead = Advance(p->OutHead, p->OutSize);
    p->OutBuf[p->OutHead] = byte;
    if (p->OutHead == p->OutTail) p->Status = static_cast<std::uint8_t>(p->Status | TxFull);
    p->Status = static_cast<std::uint8_t>(p->Status & ~TxEmpty);
    Out<Ier>(*p, static_cast<std::uint8_t>(In<Ier>(*p) | IerThre));
    pc::Sti();
}

std::size_t UartWriteBlock(std::uint8_t port, std::span<const std::uint8_t> bytes) {
    UartPort* p = OpenPort(port);
    if (p == nullptr || bytes.empty() || (p->Status & TxEmpty) == 0) return 0;
    pc::Cli();
    const std::size_t count = bytes.size() < p->OutSize ? bytes.size() : p->OutSize;
    for (std::size_t i = 0; i < count; ++i) {
        p->OutHead = Advance(p->OutHead, p->OutSize);
        p->OutBuf[p->OutHead] = bytes[i];
    }
    if (p->OutHead == p->OutTail) p->Status = static_cast<std::uint8_t>(p->Status | TxFull);
    p->Status = static_cast<std::uint8_t>(p->Status & ~TxEmpty);
    Out<Ier>(*p, static_cast<std::uint8_t>(In<Ier>(*p) | IerThre));
    pc::Sti();  // the handler hands the chip byte after byte for as long as it takes them
    pc::Cli();
    const std::uint16_t left = Held(p->OutHead, p->OutTail, p->OutSize, (p->Status & TxFull) != 0);
    if (left != 0) {
        // The chip holds a byte it cannot pass on: the rest are taken back, and the transmitter
        // interrupt goes off as the handler turns it off once the buffer is empty.
        p->OutHead = p->OutTail;
        p->Status = static_cast<std::uint8_t>((p->Status | TxEmpty) & ~TxFull);
        Out<Ier>(*p, IerEnabled);
    }
    pc::Sti();
    return count - left;
}

void UartFlush(std::uint8_t port) {
    UartPort* p = OpenPort(port);
    if (p == nullptr) return;
    while ((p->Status & TxEmpty) == 0 || (In<Ier>(*p) & IerThre) != 0) pc::WaitForInterrupt();
}

bool UartCtsOff(std::uint8_t port) {
    if (!InRange(port)) return false;
    return (In<Msr>(UartDriver.Ports[port]) & 0x10) == 0;
}

bool UartTxBusy(std::uint8_t port) {
    if (!InRange(port)) return false;
    return (In<Lsr>(UartDriver.Ports[port]) & 0x20) == 0;
}

bool UartCarrier(std::uint8_t port) {
    if (!InRange(port)) return false;
    return (In<Msr>(UartDriver.Ports[port]) & 0x80) != 0;
}

void UartInterruptHandler(pc::Registers&) {
    unsigned events = 0;
    bool found = true;
    while (found && events < MaxEventsPerInterrupt) {
        found = false;
        for (std::uint8_t port = 1; port <= UartPortCount; ++port) {
            UartPort& p = UartDriver.Ports[port];
            if (!p.Open) continue;
            std::uint8_t iir = In<Iir>(p);
            if ((iir & 0x01) != 0) continue;
            // Only the 8250's three identification bits count: the FIFO bits a 16550 may have
            // been left with are dropped, and its character time-out (0Ch) is received data.
            HandleEvent(p, static_cast<std::uint8_t>(iir & 0x06));
            ++events;
            found = true;
            break;
        }
    }
    EndOfInterrupt();
}
