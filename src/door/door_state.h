// The door core's global state: colours last sent to the caller and set locally, the key-wait
// fields, the door-run clock, the status-line and chat flags, the saved video mode and the
// port-open flag.
#pragma once

#include <cstdint>

#include "base/counted_text.h"
#include "door/key_sequences.h"
#include "platform/clock/systime.h"

struct DoorStateRecord {
    // Output.
    std::uint8_t CurFg = 7;
    std::uint8_t CurBg = 0;
    std::uint16_t LocalFg = 7;
    std::uint16_t LocalBg = 0;
    std::uint8_t ScreenRows = 25;
    CountedText<60> ProgramName{"Another Pivlan 7.0 Door Game"};

    // Input.
    bool LastKeyRemote = false;
    Text Stacked;
    std::int16_t IdleCount = 0;
    KeyDecoderRecord CallerKeys;  // the caller's bytes on their way to becoming keys
    std::uint8_t NoteLength = 0;  // the caller's note on the prompt row, 0 when none is shown

    // Time limit: the moment the run began, and its time of day once first needed.
    systime::Instant StartedAt;
    bool StartTimeKnown = false;
    std::uint16_t StartHour = 0;
    std::uint16_t StartMinute = 0;
    std::uint16_t StartSecond = 0;
    std::int16_t TimeAdjust = 0;

    // Status line and sysop keys.
    bool StatusRedraw = true;
    std::int16_t LastSecondsShown = 999;
    std::uint64_t StatusDueAt = 0;  // the key wait's next refresh (systime::Milliseconds); 0: at once
    // The refresh at which the time is used up (TimeUsedUpAt), worked out at the last refresh for
    // the TimeAdjust of then: a wait that nobody watches sleeps to it.
    std::uint64_t TimeUpAt = 0;
    std::int16_t TimeUpAdjust = 0;
    bool HelpShown = false;
    bool InChat = false;
    bool ChatAsked = false;  // F2 was pressed in a key wait: the key read runs the chat

    // Start-up and exit.
    std::uint16_t SavedVideoMode = 3;
    bool PortIsOpen = false;
    void (*PreviousExitHandler)() = nullptr;

    // The last key from either side (and the end of start-up) on systime::Milliseconds(): the
    // one clock of the inactivity limit (door/inactivity.h) and of the idle time the node
    // monitor shows; and whether the inactivity warning is on the caller's screen.
    std::uint64_t LastKeyMs = 0;
    bool InactivityWarned = false;
};

extern DoorStateRecord DoorState;

void ResetDoorState();
