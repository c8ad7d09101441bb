// The idle wait: one poll() over everything the program talks to (the caller's line, the sysop's
// terminal), with a bounded timeout, so a waiting door uses almost no processor time and wakes
// at once when a byte or a key arrives.
//
// Each party registers a source. Before the poll, prepare() flushes what it has collected (line
// output, the screen) and says which descriptor and events to watch (-1: none); after the poll,
// service() takes what has arrived. With the fake clock nothing sleeps: the wait moves the clock
// by the time asked for.
#pragma once

namespace events {

struct Source {
    void* context = nullptr;
    int (*prepare)(void* context, short* wantedEvents) = nullptr;  // returns a descriptor or -1
    void (*service)(void* context, short readyEvents) = nullptr;
};

int Add(const Source& source);  // returns an id for Remove
void Remove(int id);

// Waits up to maxMs (returning early when a watched descriptor is ready or a signal arrives),
// then services every source.
void Wait(int maxMs);
// Services every source without waiting and without moving the fake clock.
void Poll();

// How long one release of the processor waits at most. A key or a byte from the caller ends the
// wait at once, so this only sets how often an idle door wakes: each wake-up costs the door
// tens of microseconds (the screen check, a read of the keyboard and the line), and 50 a second
// keep an idle door well under one per cent of a core while the key wait still refreshes the
// status line five times a second.
inline constexpr int IdleWaitMs = 20;

void Reset();  // no sources

}  // namespace events
