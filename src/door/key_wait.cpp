#include "door/key_wait.h"

#include <algorithm>
#include <optional>

#include "config/caller_info.h"
#include "door/door_state.h"
#include "door/inactivity.h"
#include "door/key_sequences.h"
#include "door/supervision.h"
#include "door/sysop_keys.h"
#include "platform/clock/event_wait.h"
#include "platform/clock/systime.h"
#include "platform/screen/keyboard.h"
#include "serial/port_layer.h"

// The caller's bytes go through the key decoder: a cursor key's sequence is one key (or none),
// and a lone ESC comes out once its moment has passed.
void FeedRemoteBytes() {
    const std::uint64_t now = systime::WakeTime();
    KeyDecoderRecord& keys = DoorState.CallerKeys;
    while (!KeyWaiting(keys) && PortCharWaiting()) {
        std::uint8_t b = 0;
        PortReceive(b);
        FeedKeyByte(keys, b, now);
    }
}

bool ReadRemoteChar(char& ch) {
    FeedRemoteBytes();
    return TakeKey(DoorState.CallerKeys, ch, systime::WakeTime());
}

void ReadLocalKey(char& ch) {
    ch = static_cast<char>(keyboard::ReadKey());
    if (ch == 0 && keyboard::KeyPressed()) {
        std::uint8_t scan = keyboard::ReadKey();
        HandleSysopKey(scan);
        ch = static_cast<char>(scan);
    }
}

// A pass reads the caller's line and the local keyboard, then is supervised as a key wait
// (supervision.h): the carrier, the status line and its time limit and, while no key came, the
// caller's inactivity and the time slice. Then it sleeps: until a byte, a key or a signal
// arrives, or until the first of the times the supervision and the key decoder name. A part of
// the platform that needs the wait to wake at a time of its own adds an events::Source with
// wakeAt (platform/clock/event_wait.h).
void WaitForKey(char& key) {
    DoorState.IdleCount = 0;
    char ch = 0;
    key = 0;
    DoorState.LastKeyRemote = false;
    for (;;) {
        if (!CallerInfo.LocalMode && ReadRemoteChar(ch)) DoorState.LastKeyRemote = true;
        if (keyboard::KeyPressed()) ReadLocalKey(ch);
        if (ch != 0) key = ch;
        // No key waits: what the caller is to see before answering (the echo of the last key, a
        // whole screen) goes out now, ahead of the supervision and the sleep's prepare. The
        // echoes of keys typed ahead still go out together, at the pass that finds none.
        if (key == 0) events::FlushFirst();
        DoorState.IdleCount = static_cast<std::int16_t>(DoorState.IdleCount % 1000 + 1);
        std::uint64_t wake = Supervise(WaitKind::Key, key != 0);
        if (key != 0) break;
        // The carrier test may have brought in what the line held back: no sleep then.
        if (!CallerInfo.LocalMode && PortCharWaiting()) continue;
        if (const std::optional<std::uint64_t> escape = KeyDeadline(DoorState.CallerKeys)) wake = std::min(wake, *escape);
        events::WaitUntil(wake);
    }
    InactivityKey();
}

void NextKey(char& key) {
    do {
        WaitForKey(key);
    } while (key == 1 || key == 14);
}
