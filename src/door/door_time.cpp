#include "door/door_time.h"

#include "config/caller_info.h"
#include "console/cursor.h"
#include "door/caller_notes.h"
#include "door/door_output.h"
#include "door/door_state.h"
#include "platform/clock/systime.h"
#include "platform/dos/exit.h"
#include "serial/port_wiring.h"

Elapsed ElapsedTime(std::int32_t h, std::int32_t m, std::int32_t s, std::int32_t h0, std::int32_t m0, std::int32_t s0) {
    if (h < h0) h += 24;  // only the hours are compared
    std::int32_t d = (3600 * h + 60 * m + s) - (3600 * h0 + 60 * m0 + s0);
    Elapsed e;
    e.hours = static_cast<std::int16_t>(d >= 3600 ? d / 3600 : 0);
    d -= (d / 3600) * 3600;
    e.minutes = static_cast<std::int16_t>(d >= 60 ? d / 60 : 0);
    d -= (d / 60) * 60;
    e.seconds = static_cast<std::int16_t>(d);
    return e;
}

Elapsed ElapsedSinceStart() {
    systime::TimeOfDay now = systime::GetTime();
    if (!DoorState.StartTimeKnown) {
        const systime::TimeOfDay start = systime::TimeOfDayAt(DoorState.StartedAt);
        DoorState.StartHour = start.hour;
        DoorState.StartMinute = start.minute;
        DoorState.StartSecond = start.second;
        DoorState.StartTimeKnown = true;
    }
    return ElapsedTime(now.hour, now.minute, now.second, DoorState.StartHour, DoorState.StartMinute,
                       DoorState.StartSecond);
}

std::int16_t MinutesLeft(const Elapsed& elapsed) {
    return static_cast<std::int16_t>(CallerInfo.TimeLeft - (60 * elapsed.hours + elapsed.minutes) +
                                     DoorState.TimeAdjust);
}

std::int16_t MinutesLeft() { return MinutesLeft(ElapsedSinceStart()); }

void StartDoorClock() {
    // Told as a time of day when first needed (the status line, at the first key wait): the time
    // zone is read after the first menu has gone out.
    DoorState.StartedAt = systime::Now();
    DoorState.StartTimeKnown = false;
}

bool TimeUsedUp(const Elapsed& elapsed) { return MinutesLeft(elapsed) < 1; }

std::uint64_t TimeUsedUpAt() {
    const Elapsed e = ElapsedSinceStart();
    const std::int32_t passed = 3600 * e.hours + 60 * e.minutes + e.seconds;
    // No minute is left from this many seconds after the start on.
    const std::int32_t limit = 60 * (CallerInfo.TimeLeft + DoorState.TimeAdjust);
    if (passed >= limit) return 0;
    // The time of day turns to the next second at the next refresh, and on by one at each after.
    return systime::NextSecondAt() + 1000ull * static_cast<std::uint64_t>(limit - passed - 1);
}

void EndForTime() {
    PortEndingRun();  // what is still said meets the end's stall limit, not the run's
    CursorNormal();
    DoorShowNote("Your time is up. Goodbye!");
    DoorWriteLine();
    dos::Halt(0);
}
