// platform/clock: time and waiting. The clock and delays (systime.h) and the one idle wait that
// every wait of the program sleeps in (event_wait.h). The parties that must be serviced while
// the program waits (lines, the sysop's terminal) register with the idle wait, so the clock
// needs to know none of them.
//
// Time of day, today's date and delays. A delay keeps the program serviced: lines go on
// receiving and the sysop's screen is redrawn while the program waits.
//
// Tests use the fake clock: it moves only when the program waits (a delay or an idle wait),
// by exactly the time waited, so simulated minutes pass in microseconds.
#pragma once

#include <cstdint>

namespace systime {

struct TimeOfDay {
    std::uint16_t hour = 0, minute = 0, second = 0, hundredths = 0;
};

struct Date {
    std::uint16_t year = 1996, month = 1, day = 1, dayOfWeek = 1;
};

TimeOfDay GetTime();
Date GetDate();
// A moment on the wall clock (fake: on the fake clock), to be told as a time of day later: the
// first reading of local time loads the time zone, which what is shown first need not wait for.
struct Instant {
    std::int64_t seconds = 0;  // since 1970 (fake: since the fake clock's first midnight)
    std::uint16_t hundredths = 0;
};
Instant Now();
TimeOfDay TimeOfDayAt(Instant at);
void Delay(std::uint32_t ms);

// Milliseconds on a clock that never goes back (fake: the fake time including passed days).
std::uint64_t Milliseconds();
// Milliseconds as read when the idle wait last woke (events.h notes it after each poll; before
// the first wait, the clock now). The key path stamps every byte of a burst with it: they arrived
// together, and a clock read per byte would cost more than the byte. Fake: Milliseconds.
std::uint64_t WakeTime();
void NoteWake();
// The time on that clock at which the time of day next turns to a new second.
std::uint64_t NextSecondAt();

void UseHostClock();
void UseFakeClock(TimeOfDay start, Date date = {});
bool FakeClock();
// Moves the fake clock forward; passing midnight moves to the next day.
void AdvanceFake(std::uint32_t ms);
// Puts the fake clock at a time of day (it may go backwards).
void SetFakeTime(TimeOfDay t);

}  // namespace systime
