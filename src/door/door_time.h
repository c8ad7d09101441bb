// The door-run clock, the minutes left, and the end of a run whose time is used up (the end of
// a lost carrier is carrier_lost.h).
#pragma once

#include <cstdint>

struct Elapsed {
    std::int16_t hours = 0;
    std::int16_t minutes = 0;
    std::int16_t seconds = 0;
};

// Time from (h0, m0, s0) to (h, m, s); an earlier hour means midnight has passed.
Elapsed ElapsedTime(std::int32_t h, std::int32_t m, std::int32_t s, std::int32_t h0, std::int32_t m0, std::int32_t s0);
// Elapsed since the door run began, by the clock now.
Elapsed ElapsedSinceStart();
// Whole minutes the caller has left, with the sysop's adjustments: by the clock now, or once the
// given time has passed.
std::int16_t MinutesLeft();
std::int16_t MinutesLeft(const Elapsed& elapsed);
// Takes the moment now as the start of the door run.
void StartDoorClock();
// The time limit, tested by the status-line refresh with its own reading of the clock (so that
// the test and the countdown agree): no minute is left once the given time has passed.
bool TimeUsedUp(const Elapsed& elapsed);
// The refresh (the countdown's second, systime::Milliseconds) at which TimeUsedUp first holds,
// as the clock goes on from now; 0 when it holds already.
std::uint64_t TimeUsedUpAt();
// The end of a run whose time is used up: the caller gets a line end and no message (a note
// when the control file asks for notes).
[[noreturn]] void EndForTime();
