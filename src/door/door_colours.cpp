#include "door/door_colours.h"

#include <string>

#include "config/caller_info.h"
#include "door/door_output.h"
#include "door/door_state.h"

namespace {

enum ColourClass { Normal = 0, Bright = 1, Blink = 2, BrightBlink = 3 };

constexpr int ForegroundCode[8] = {30, 34, 32, 36, 31, 35, 33, 37};
constexpr int BackgroundCode[8] = {40, 44, 42, 46, 41, 45, 43, 47};

ColourClass ClassOf(std::uint8_t colour) { return static_cast<ColourClass>(colour / 8 % 4); }

struct Transition {
    const char* prefix;
    bool reset;  // the prefix starts with "0;", which also resets the caller's background
};

// Only a change that must switch bright or blink off carries a reset.
constexpr Transition Transitions[4][4] = {
    /* from normal */ {{"", false}, {"1;", false}, {"5;", false}, {"1;5;", false}},
    /* from bright */ {{"0;", true}, {"", false}, {"0;5;", true}, {"5;", false}},
    /* from blink */ {{"0;", true}, {"0;1;", true}, {"", false}, {"1;", false}},
    /* from bright-blink */ {{"0;", true}, {"0;1;", true}, {"0;5;", true}, {"", false}},
};

const Transition& TransitionTo(std::uint8_t colour) {
    return Transitions[ClassOf(DoorState.CurFg)][ClassOf(colour)];
}

std::string Code(int n) { return std::to_string(n); }

}  // namespace

void DoorSetForeground(std::uint8_t c) {
    if (c >= 32 || c == DoorState.CurFg) return;
    if (!CallerInfo.LocalScreenOff) LocalSetForeground(c);
    if (!CallerInfo.LocalMode) {
        if (c == 7 && DoorState.CurBg == 0) {
            SendToPort("\x1b[0m");
        } else {
            const Transition& t = TransitionTo(c);
            std::string background;
            if (t.reset && DoorState.CurBg != 0) background = ";" + Code(BackgroundCode[DoorState.CurBg]);
            SendToPort("\x1b[" + std::string(t.prefix) + Code(ForegroundCode[c % 8]) + background + "m");
        }
    }
    DoorState.CurFg = c;
}

void DoorSetBackground(std::uint8_t b) {
    if (b > 7 || b == DoorState.CurBg) return;
    if (!CallerInfo.LocalScreenOff) LocalSetBackground(b);
    DoorState.CurBg = b;
    if (!CallerInfo.LocalMode) {
        if (DoorState.CurFg == 7 && b == 0)
            SendToPort("\x1b[0m");
        else
            SendToPort("\x1b[" + Code(BackgroundCode[b]) + "m");
    }
}

void DoorSetColour(std::uint8_t fg, std::uint8_t bg) {
    if (fg >= 32 || bg > 7) return;
    bool fgSame = fg == DoorState.CurFg;
    bool bgSame = bg == DoorState.CurBg;
    if (fgSame && bgSame) return;
    if (fgSame) {
        DoorSetBackground(bg);
        return;
    }
    if (bgSame) {
        DoorSetForeground(fg);
        return;
    }
    if (!CallerInfo.LocalScreenOff) {
        LocalSetForeground(fg);
        LocalSetBackground(bg);
    }
    if (!CallerInfo.LocalMode) {
        if (fg == 7 && bg == 0) {
            SendToPort("\x1b[0m");
        } else {
            const Transition& t = TransitionTo(fg);
            std::string seq = "\x1b[" + std::string(t.prefix) + Code(ForegroundCode[fg % 8]);
            if (!(t.reset && bg == 0)) seq += ";" + Code(BackgroundCode[bg]);
            SendToPort(seq + "m");
        }
    }
    DoorState.CurFg = fg;
    DoorState.CurBg = bg;
}
