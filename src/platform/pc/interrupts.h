// The virtual PC's interrupt machinery: the 256-entry vector table, software interrupts, the
// processor's interrupt flag and the taking of hardware interrupts from the 8259 pair.
//
// There are no threads. A hardware interrupt is taken on the program's one thread whenever the
// interrupt flag is set and the controllers hold a request: after every I/O access, at Sti(), and
// while the program waits (WaitForInterrupt, the idle wait). Taking an interrupt clears the flag
// and returning puts it back, as the processor does; a software interrupt does the same.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/pc/registers.h"

namespace pc {

// What a vector points at. Hardware interrupt handlers get a scratch register record.
using Handler = void (*)(Registers& regs);

// The code address of a routine (always the same for the same routine), and the routine at an
// address (nullptr when none lives there).
FarPointer CodeAddress(Handler handler);
Handler HandlerAt(FarPointer address);

FarPointer GetVector(std::uint8_t number);
void SetVector(std::uint8_t number, FarPointer address);

// The interrupt vector of hardware line IRQ 0..15: 08h..0Fh on the master, 70h..77h on the slave.
std::uint8_t IrqVector(std::uint8_t irq);

// INT n: calls what the vector points at, with the interrupt flag cleared for the call. A null
// vector does nothing.
void Intr(std::uint8_t number, Registers& regs);

// CLI and STI. Enabling takes whatever request is pending.
void Cli();
void Sti();
bool InterruptsEnabled();
// Whether a hardware interrupt handler is running.
bool InHardwareInterrupt();

// Takes pending hardware interrupts while the flag is set (the bus calls it after each access).
void DeliverPending();

// What a waiting loop does instead of spinning: lets pending interrupts in and, when none was
// taken, sleeps in the idle wait until a line can move bytes, a key or a signal arrives, or the
// time the wait hook names, so the loop neither stops the line nor burns the processor.
void WaitForInterrupt();

// Runs before each sleep of WaitForInterrupt and returns the time (systime::Milliseconds) by
// which that sleep must end, events::NoWake for none. The door supervises its run from here
// while output waits on a caller who does not read. Not run again while it runs.
using WaitHook = std::uint64_t (*)();
void SetWaitHook(WaitHook hook);

// Tests: a log of the software interrupts made (number and registers on entry).
struct InterruptCall {
    std::uint8_t number = 0;
    Registers in;
};
void LogInterrupts(bool on);
const std::vector<InterruptCall>& InterruptLog();
void ClearInterruptLog();

// Back to start: every vector at its power-on routine (the BIOS and DOS stand-ins, the default
// hardware handler), interrupts enabled, no log.
void ResetInterrupts();

}  // namespace pc
