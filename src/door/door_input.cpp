#include "door/door_input.h"

#include "config/caller_info.h"
#include "config/text_to_number.h"
#include "door/door_colours.h"
#include "door/door_output.h"
#include "door/door_state.h"
#include "door/door_time.h"
#include "door/inactivity.h"
#include "door/key_sequences.h"
#include "door/multitasker.h"
#include "door/status_line.h"
#include "door/sysop_keys.h"
#include "platform/clock/systime.h"
#include "platform/screen/keyboard.h"
#include "serial/port_layer.h"

namespace {

constexpr char Backspace = 8;
constexpr char CarriageReturn = 13;

void WriteChar(char ch) { DoorWrite(std::string_view(&ch, 1)); }

}  // namespace

// The caller's bytes go through the key decoder: a cursor key's sequence is one key (or none),
// and a lone ESC comes out once its moment has passed.
bool ReadRemoteChar(char& ch) {
    const std::uint64_t now = systime::Milliseconds();
    KeyDecoderRecord& keys = DoorState.CallerKeys;
    while (!KeyWaiting(keys) && PortCharWaiting()) {
        std::uint8_t b = 0;
        PortReceive(b);
        FeedKeyByte(keys, b, now);
    }
    return TakeKey(keys, ch, now);
}

void ReadLocalKey(char& ch) {
    ch = static_cast<char>(keyboard::ReadKey());
    if (ch == 0 && keyboard::KeyPressed()) {
        std::uint8_t scan = keyboard::ReadKey();
        HandleSysopKey(scan);
        ch = static_cast<char>(scan);
    }
}

void WaitForKey(char& key) {
    DoorState.IdleCount = 0;
    char ch = 0;
    key = 0;
    DoorState.LastKeyRemote = false;
    do {
        if (!CallerInfo.LocalMode) {
            if (!PortCarrier()) CarrierLost();
            if (ReadRemoteChar(ch)) DoorState.LastKeyRemote = true;
        } else if (keyboard::Gone()) {
            // No carrier is watched in a local run, but the sysop's terminal is gone (or was
            // never there): nobody can press a key.
            CarrierLost();
        }
        if (keyboard::KeyPressed()) ReadLocalKey(ch);
        if (ch != 0)
            key = ch;
        else if (DoorState.IdleCount % 100 == 99)
            ReleaseTimeSlice();
        DoorState.IdleCount = static_cast<std::int16_t>(DoorState.IdleCount + 1);
        if (CallerInfo.StatusLine) {
            if (DoorState.IdleCount == 1) UpdateStatusLine();
            if (DoorState.IdleCount > 1000) DoorState.IdleCount = 0;
        }
        if (key == 0) CheckInactivity();
    } while (key == 0);
    InactivityKey();
}

void DoorReadKey(char& key) {
    do {
        WaitForKey(key);
    } while (key == 1 || key == 14);
    DoorState.LastKeyTime = systime::Milliseconds();
}

void DoorReadKeyFiltered(char& key) {
    DoorReadKey(key);
    auto k = static_cast<unsigned char>(key);
    if (!(k == 8 || k == 9 || k == 13 || (k >= 32 && k <= 126))) key = '.';
}

void TakeStackedEntry(Text& text) {
    text.clear();
    Text& stacked = DoorState.Stacked;
    if (stacked.empty()) return;
    std::size_t semicolon = stacked.view().find(';');
    if (semicolon == std::string_view::npos) {
        text = stacked;
        stacked.clear();
        return;
    }
    text = stacked.view().substr(0, semicolon);
    stacked.erase_front(semicolon + 1);
}

void DoorReadLine(Text& text) {
    text.clear();
    TakeStackedEntry(text);
    if (!text.empty()) {
        DoorWrite(text);
    } else {
        char ch = 0;
        do {
            DoorReadKeyFiltered(ch);
            if (ch != Backspace && ch != CarriageReturn) {
                text.push_back(ch);  // a full text is not extended, but the key is still echoed
                WriteChar(ch);
            }
            if (ch == Backspace && !text.empty()) {
                text.pop_back();
                DoorWrite("\b \b");
            }
        } while (ch != CarriageReturn);
        if (text.contains(';')) {
            DoorState.Stacked = text;
            TakeStackedEntry(text);
        }
    }
    DoorWriteLine();
}

void DoorReadNumber(std::uint8_t& n) {
    Text text;
    DoorReadLine(text);
    n = static_cast<std::uint8_t>(TextToNumber(text).value & 0xFF);
}

void DoorReadField(Text& text, std::int16_t maxLen, bool boxed) {
    const std::uint8_t savedFg = DoorState.CurFg;
    const std::uint8_t savedBg = DoorState.CurBg;
    TakeStackedEntry(text);
    if (!text.empty()) {
        DoorSetForeground(15);
        if (maxLen >= 0) text.truncate(static_cast<std::size_t>(maxLen));
        DoorWrite(text);
        DoorSetForeground(savedFg);
        return;
    }
    if (!CallerInfo.AnsiEnabled) boxed = false;
    if (boxed) {
        DoorSetForeground(7);
        DoorSetBackground(1);
        for (int i = 0; i < maxLen; ++i) DoorWrite(" ");
        for (int i = 0; i < maxLen; ++i) DoorWrite("\b");
    }
    text.clear();
    char ch = 0;
    do {
        DoorReadKeyFiltered(ch);
        if (ch != Backspace && ch != CarriageReturn && static_cast<int>(text.size()) < maxLen) {
            text.push_back(ch);
            WriteChar(ch);
        }
        if (text.size() > 200) text.erase_front(1);
        if (ch == Backspace && !text.empty()) {
            text.pop_back();
            DoorWrite("\b");
            DoorWrite(" ");
            DoorWrite("\b");
        }
    } while (ch != CarriageReturn);
    if (boxed) {
        DoorSetForeground(15);
        DoorSetBackground(savedBg);
        for (std::size_t i = 0; i < text.size(); ++i) DoorWrite("\b");
        DoorWrite(text);
        for (int i = static_cast<int>(text.size()); i < maxLen; ++i) DoorWrite(" ");
        DoorSetForeground(savedFg);
    }
    DoorWriteLine();
    if (text.contains(';')) {
        DoorState.Stacked = text;
        TakeStackedEntry(text);
        if (maxLen >= 0) text.truncate(static_cast<std::size_t>(maxLen));
    }
}
