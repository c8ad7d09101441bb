// The idle wait: one host wait (poll() on Linux, WaitForMultipleObjects on Windows) over
// everything the program talks to (the caller's line, the sysop's terminal, the signals), so a
// waiting door sleeps until a byte, a key or a signal arrives, or until the earliest time some
// part must act.
//
// Each party registers a source. Before the poll, prepare() flushes what it has collected (line
// output, the screen) and says which descriptor (Windows: a waitable handle's value) and events to watch (-1: none); wakeAt() (may be
// left out) names the time, on systime::Milliseconds, by which it must be serviced although
// nothing arrived (NoWake: no such time; a time already passed: do not sleep). After the poll,
// service() takes what has arrived. With the fake clock nothing sleeps: the wait moves the clock
// to the time it would have woken.
//
// A part that needs the program to wake at a time (a countdown, a limit, a key held back for a
// moment) adds a source with only wakeAt and service.
//
// Sleeping in a read (Linux): a poll() and then a read() cost a woken program far more than one
// read() that sleeps. When one source's descriptor is watched for input only (In and SleepsIn),
// and everything else
// watched signals its news (the signals themselves, the timer of the earliest wakeAt, descriptors
// named with Signalled), the wait calls that source's sleepIn instead of poll(): it reads, asleep,
// until bytes come or a signal ends the read (platform/dos/signals.h), and says what its service is
// to be told (Taken: the bytes are in already). When a signal woke it, every descriptor is looked at
// once without sleeping, as poll() would have told.
#pragma once

#include <cstdint>

namespace events {

// What a source watches for and what happened, as poll() names them on Linux; on Windows a
// handle that is signalled is ready for what was wanted.
inline constexpr short In = 0x001;
inline constexpr short Out = 0x004;
inline constexpr short Error = 0x008;
inline constexpr short Hangup = 0x010;
// Beside In in what a prepare wants. Signalled: the descriptor sends a signal when it is ready
// (signals::WakeOnInput). SleepsIn: the source's sleepIn can read it asleep now.
inline constexpr short Signalled = 0x0800;
inline constexpr short SleepsIn = 0x1000;
// In what a service is told: the source's sleepIn read what had arrived, so no read is needed.
inline constexpr short Taken = 0x4000;

inline constexpr std::uint64_t NoWake = UINT64_MAX;

struct Source {
    void* context = nullptr;
    int (*prepare)(void* context, short* wantedEvents) = nullptr;  // returns a descriptor or -1
    void (*service)(void* context, short readyEvents) = nullptr;
    std::uint64_t (*wakeAt)(void* context) = nullptr;
    // May be left out. Reads until bytes come or a signal ends the read, and fills in what the
    // service is to be told; false when it cannot sleep in its read now (the wait then polls).
    bool (*sleepIn)(void* context, short* ready) = nullptr;
};

int Add(const Source& source);  // returns an id for Remove
// As Add, but prepared before every source added with Add: output that someone waits for (the
// caller's line) goes out before slower work (redrawing the sysop's screen).
int AddFirst(const Source& source);
void Remove(int id);

// Sleeps until a watched descriptor is ready, a signal arrives, the earliest wakeAt of the
// sources or until (NoWake: no limit of its own) comes, then services every source.
void WaitUntil(std::uint64_t until);
// The same for at most maxMs.
void Wait(int maxMs);
// Services every source without waiting and without moving the fake clock.
void Poll();
// Only what a wait does before it sleeps: every source's prepare (the lines write what they
// collected, the sysop's screen is drawn); nothing is taken in.
void Flush();
// The same for the sources added with AddFirst only (the caller's line): what a program about to
// wait for the caller has written goes out now, before the work it does ahead of the wait.
void FlushFirst();

// The longest the fake clock moves in one wait that has no time to wake at: a test that waits
// for something that never comes still sees time pass.
inline constexpr int FakeIdleMs = 1000;

void Reset();  // no sources

// Sleeps until one descriptor is ready for wanted or maxMs pass (-1: a plain sleep of maxMs), outside
// the sources (a line's last output at the program's end).
void WaitOne(int descriptor, short wanted, int maxMs);

}  // namespace events
