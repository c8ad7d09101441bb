#include "platform/clock/systime.h"

#include <chrono>
#include <ctime>

#include "platform/clock/event_wait.h"
#include "platform/dos/signals.h"

// Today's date goes on past 2038 on a 32-bit machine too (there: -D_TIME_BITS=64).
static_assert(sizeof(std::time_t) == 8, "time_t must have 64 bits");

namespace systime {
namespace {

bool fake = false;
std::uint64_t fakeMs = 0;  // since midnight of the fake start day
Date fakeDate;
std::uint64_t fakeDays = 0;

constexpr std::uint64_t DayMs = 24ull * 3600 * 1000;

std::tm LocalAt(std::time_t now) {
    std::tm tm{};
#ifdef _WIN32
    localtime_s(&tm, &now);  // Windows' thread-safe form, with its arguments the other way round
#else
    localtime_r(&now, &tm);
#endif
    return tm;
}

std::tm LocalNow() { return LocalAt(std::time(nullptr)); }

}  // namespace

Instant Now() {
    if (fake) {
        const std::uint64_t ms = fakeDays * DayMs + fakeMs;
        return Instant{static_cast<std::int64_t>(ms / 1000), static_cast<std::uint16_t>(ms / 10 % 100)};
    }
    // One reading for both: the system clock counts from 1970, as time() does.
    const std::int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::system_clock::now().time_since_epoch())
                                .count();
    return Instant{ms / 1000, static_cast<std::uint16_t>(ms / 10 % 100)};
}

TimeOfDay TimeOfDayAt(Instant at) {
    if (fake) {
        const std::int64_t s = at.seconds % (DayMs / 1000);
        return TimeOfDay{static_cast<std::uint16_t>(s / 3600), static_cast<std::uint16_t>(s / 60 % 60),
                         static_cast<std::uint16_t>(s % 60), at.hundredths};
    }
    std::tm tm = LocalAt(static_cast<std::time_t>(at.seconds));
    return TimeOfDay{static_cast<std::uint16_t>(tm.tm_hour), static_cast<std::uint16_t>(tm.tm_min),
                     static_cast<std::uint16_t>(tm.tm_sec), at.hundredths};
}

TimeOfDay GetTime() { return TimeOfDayAt(Now()); }

Date GetDate() {
    if (fake) {
        Date d = fakeDate;
        d.day = static_cast<std::uint16_t>(d.day + fakeDays);  // tests stay within one month
        return d;
    }
    std::tm tm = LocalNow();
    return Date{static_cast<std::uint16_t>(tm.tm_year + 1900), static_cast<std::uint16_t>(tm.tm_mon + 1),
                static_cast<std::uint16_t>(tm.tm_mday), static_cast<std::uint16_t>(tm.tm_wday)};
}

std::uint64_t Milliseconds() {
    if (fake) return fakeDays * DayMs + fakeMs;
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

namespace {
std::uint64_t wokeAt = 0;  // 0: no wait yet
}

std::uint64_t WakeTime() {
    if (fake || wokeAt == 0) return Milliseconds();
    return wokeAt;
}

void NoteWake() { wokeAt = fake ? 0 : Milliseconds(); }

std::uint64_t NextSecondAt() {
    if (fake) {
        std::uint64_t now = fakeDays * DayMs + fakeMs;
        return now + (1000 - now % 1000);
    }
    auto wall = std::chrono::system_clock::now().time_since_epoch();
    auto intoSecond = static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(wall).count() % 1000);
    // A millisecond late rather than early: the two clocks are read one after the other.
    return Milliseconds() + (1000 - intoSecond) + 1;
}

void Delay(std::uint32_t ms) {
    signals::CheckBreak();
    // A wait may end early (a byte came, a part asked to be serviced): sleep again until the end.
    const std::uint64_t deadline = Milliseconds() + ms;
    while (Milliseconds() < deadline) {
        events::WaitUntil(deadline);
        signals::CheckBreak();
    }
    events::Poll();
}

void UseHostClock() {
    fake = false;
    wokeAt = 0;
}

void UseFakeClock(TimeOfDay start, Date date) {
    fake = true;
    fakeMs = start.hour * 3600000ull + start.minute * 60000ull + start.second * 1000ull + start.hundredths * 10ull;
    fakeDate = date;
    fakeDays = 0;
}

bool FakeClock() { return fake; }

void AdvanceFake(std::uint32_t ms) {
    fakeMs += ms;
    while (fakeMs >= DayMs) {
        fakeMs -= DayMs;
        ++fakeDays;
    }
}

void SetFakeTime(TimeOfDay t) {
    fakeMs = t.hour * 3600000ull + t.minute * 60000ull + t.second * 1000ull + t.hundredths * 10ull;
}

}  // namespace systime
