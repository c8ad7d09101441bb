#include "platform/screen/view_keys.h"

#include "platform/dos/cp437.h"

namespace view {
namespace {

constexpr char Escape = 27;
constexpr std::size_t MaxParams = 16;  // longer is no key

// Modifiers as xterm sends them in escape sequences and curses puts in its extended key names:
// 1 + (1 Shift, 2 Alt, 4 Ctrl). Shift changes no grey key's PC code.
constexpr int Alt = 2, Ctrl = 4;

// The grey keys and what the PC gives for them plain (and shifted), with Ctrl and with Alt.
enum class Pad { Home, Up, PageUp, Left, Centre, Right, End, Down, PageDown, Insert, Delete };
struct PadScans {
    std::uint8_t plain, ctrl, alt;
};
constexpr PadScans PadScan[] = {
    {71, 119, 151}, {72, 141, 152}, {73, 132, 153}, {75, 115, 155}, {76, 0, 0},    {77, 116, 157},
    {79, 117, 159}, {80, 145, 160}, {81, 118, 161}, {82, 146, 162}, {83, 147, 163},
};

void Extended(std::string& out, std::uint8_t scan) {
    if (scan == 0) return;  // no PC code: dropped
    out += '\0';
    out += static_cast<char>(scan);
}

void PadKey(Pad key, int modifierParam, std::string& out) {
    int mods = modifierParam > 1 ? modifierParam - 1 : 0;
    const PadScans& s = PadScan[static_cast<int>(key)];
    if ((mods & (Alt | Ctrl)) == 0)
        Extended(out, s.plain);
    else if ((mods & (Alt | Ctrl)) == Ctrl)
        Extended(out, s.ctrl);
    else if ((mods & (Alt | Ctrl)) == Alt)
        Extended(out, s.alt);
}

// Function keys as curses numbers them (13..24 shifted, 25..36 with Ctrl, 49..60 with Alt) to
// the PC's scan codes; 0: no PC code.
std::uint8_t FunctionKeyScan(int n) {
    struct Band {
        int first;
        std::uint8_t f1, f11;  // scan codes of F1 (F2..F10 follow) and F11 (F12 follows)
    };
    static constexpr Band Bands[] = {{1, 59, 133}, {13, 84, 135}, {25, 94, 137}, {49, 104, 139}};
    for (const Band& b : Bands) {
        int k = n - b.first;  // 0 for F1
        if (k >= 0 && k < 10) return static_cast<std::uint8_t>(b.f1 + k);
        if (k >= 10 && k < 12) return static_cast<std::uint8_t>(b.f11 + k - 10);
    }
    return 0;
}

// Function key n (1..12) with an xterm modifier, numbered as curses numbers them.
void FunctionKey(int n, int modifierParam, std::string& out) {
    static constexpr int Offset[8] = {0, 12, 48, 60, 24, 36, 72, 84};  // by Shift, Alt, Ctrl bits
    int mods = modifierParam > 1 ? modifierParam - 1 : 0;
    if (mods > 7) return;
    Extended(out, FunctionKeyScan(n + Offset[mods]));
}

// Alt with a letter, a digit, "-" or "=": the PC's scan code of that key; 0 for the others.
std::uint8_t AltScan(char32_t ch) {
    static constexpr std::string_view Rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm", "1234567890-="};
    static constexpr std::uint8_t FirstScan[] = {16, 30, 44, 120};
    if (ch >= 0x80) return 0;
    char c = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
    for (int r = 0; r < 4; ++r)
        if (std::size_t at = Rows[r].find(c); at != std::string_view::npos)
            return static_cast<std::uint8_t>(FirstScan[r] + at);
    return 0;
}

void PlainCharacter(char32_t ch, std::string& out) {
    switch (ch) {
        case 0:  // Ctrl-@: the PC gives it as an extended key
            Extended(out, 3);
            return;
        case 10:
        case 13:
            out += '\r';
            return;
        case 8:
        case 127:
            out += '\b';
            return;
        default:
            break;
    }
    std::uint8_t byte = 0;
    if (cp437::FromUnicode(ch, byte)) out += static_cast<char>(byte);
}

// "12;5" gives 12 and 5; a missing number is 1; false for anything else.
bool ParseParams(std::string_view params, int& first, int& second) {
    first = second = 1;
    int* target = &first;
    bool any = false;
    for (char c : params) {
        if (c == ';' && target == &first) {
            target = &second;
            any = false;
        } else if (c >= '0' && c <= '9' && *target < 1000) {
            *target = (any ? *target * 10 : 0) + (c - '0');
            any = true;
        } else {
            return false;
        }
    }
    return true;
}

// The final letter of a cursor or SS3 key: a grey key or a function key.
bool LetterKey(char final, int modifierParam, std::string& out) {
    switch (final) {
        case 'A': PadKey(Pad::Up, modifierParam, out); return true;
        case 'B': PadKey(Pad::Down, modifierParam, out); return true;
        case 'C': PadKey(Pad::Right, modifierParam, out); return true;
        case 'D': PadKey(Pad::Left, modifierParam, out); return true;
        case 'E': PadKey(Pad::Centre, modifierParam, out); return true;
        case 'H': PadKey(Pad::Home, modifierParam, out); return true;
        case 'F': PadKey(Pad::End, modifierParam, out); return true;
        case 'P': case 'Q': case 'R': case 'S': FunctionKey(final - 'P' + 1, modifierParam, out); return true;
        case 'Z': Extended(out, 15); return true;  // Shift-Tab
        default: return false;
    }
}

// ESC [ params final, as VT220 and xterm send the keys.
void CsiKey(std::string_view params, char final, std::string& out) {
    int number = 1, modifier = 1;
    if (!ParseParams(params, number, modifier)) return;
    if (final != '~') {
        if (number == 1) LetterKey(final, modifier, out);
        return;
    }
    switch (number) {
        case 1: case 7: PadKey(Pad::Home, modifier, out); return;
        case 2: PadKey(Pad::Insert, modifier, out); return;
        case 3: PadKey(Pad::Delete, modifier, out); return;
        case 4: case 8: PadKey(Pad::End, modifier, out); return;
        case 5: PadKey(Pad::PageUp, modifier, out); return;
        case 6: PadKey(Pad::PageDown, modifier, out); return;
        case 11: case 12: case 13: case 14: case 15: FunctionKey(number - 10, modifier, out); return;
        case 17: case 18: case 19: case 20: case 21: FunctionKey(number - 11, modifier, out); return;
        case 23: case 24: FunctionKey(number - 12, modifier, out); return;
        default: return;
    }
}

// ESC O params final: function keys, cursor keys and the keypad in application mode.
void Ss3Key(std::string_view params, char final, std::string& out) {
    int modifier = 1, unused = 1;
    if (!ParseParams(params, modifier, unused)) return;
    if (LetterKey(final, modifier, out)) return;
    static constexpr std::string_view Keypad = "*+,-./0123456789";  // ESC O j .. ESC O y
    if (final >= 'j' && final <= 'y') out += Keypad[static_cast<std::size_t>(final - 'j')];
    if (final == 'M') out += '\r';
    if (final == 'X') out += '=';
}

// Curses' names of grey keys with modifiers: "kUP5" is Ctrl-Up.
bool ModifiedPadName(std::string_view name, std::string& out) {
    struct Named {
        std::string_view stem;
        Pad key;
    };
    static constexpr Named Stems[] = {
        {"kHOM", Pad::Home}, {"kUP", Pad::Up},    {"kPRV", Pad::PageUp}, {"kLFT", Pad::Left},
        {"kRIT", Pad::Right}, {"kEND", Pad::End}, {"kDN", Pad::Down},    {"kNXT", Pad::PageDown},
        {"kIC", Pad::Insert}, {"kDC", Pad::Delete},
    };
    if (name.size() < 2) return false;
    char digit = name.back();
    if (digit < '2' || digit > '8') return false;
    for (const Named& n : Stems) {
        if (name.substr(0, name.size() - 1) == n.stem) {
            PadKey(n.key, digit - '0', out);
            return true;
        }
    }
    return false;
}

struct NamedKey {
    std::string_view name;
    Pad key;
    int modifierParam;
};
constexpr NamedKey NamedPadKeys[] = {
    {"KEY_HOME", Pad::Home, 1},   {"KEY_UP", Pad::Up, 1},         {"KEY_PPAGE", Pad::PageUp, 1},
    {"KEY_LEFT", Pad::Left, 1},   {"KEY_RIGHT", Pad::Right, 1},   {"KEY_END", Pad::End, 1},
    {"KEY_DOWN", Pad::Down, 1},   {"KEY_NPAGE", Pad::PageDown, 1}, {"KEY_IC", Pad::Insert, 1},
    {"KEY_DC", Pad::Delete, 1},
    // The keypad, and the names some terminals give Home and End.
    {"KEY_A1", Pad::Home, 1},     {"KEY_A3", Pad::PageUp, 1},     {"KEY_B2", Pad::Centre, 1},
    {"KEY_C1", Pad::End, 1},      {"KEY_C3", Pad::PageDown, 1},   {"KEY_FIND", Pad::Home, 1},
    {"KEY_SELECT", Pad::End, 1},
    // Shifted.
    {"KEY_SHOME", Pad::Home, 2},  {"KEY_SR", Pad::Up, 2},         {"KEY_SPREVIOUS", Pad::PageUp, 2},
    {"KEY_SLEFT", Pad::Left, 2},  {"KEY_SRIGHT", Pad::Right, 2},  {"KEY_SEND", Pad::End, 2},
    {"KEY_SF", Pad::Down, 2},     {"KEY_SNEXT", Pad::PageDown, 2}, {"KEY_SIC", Pad::Insert, 2},
    {"KEY_SDC", Pad::Delete, 2},
};

// "KEY_F(12)" gives 12; anything else 0.
int FunctionKeyNumber(std::string_view name) {
    constexpr std::string_view Prefix = "KEY_F(";
    if (name.size() < Prefix.size() + 2 || name.substr(0, Prefix.size()) != Prefix || name.back() != ')') return 0;
    int n = 0;
    for (char c : name.substr(Prefix.size(), name.size() - Prefix.size() - 1)) {
        if (c < '0' || c > '9' || n > 99) return 0;
        n = n * 10 + (c - '0');
    }
    return n;
}

}  // namespace

void DecodeCharacter(KeyDecoder& decoder, char32_t ch, std::string& out) {
    using State = KeyDecoder::State;
    switch (decoder.state) {
        case State::Normal:
            if (ch == static_cast<char32_t>(Escape))
                decoder.state = State::AfterEscape;
            else
                PlainCharacter(ch, out);
            return;
        case State::AfterEscape:
            decoder.params.clear();
            if (ch == '[') {
                decoder.state = State::InCsi;
            } else if (ch == 'O') {
                decoder.state = State::InSs3;
            } else if (ch == static_cast<char32_t>(Escape)) {
                out += Escape;  // the first one was the Esc key; this one may start something
            } else {
                decoder.state = State::Normal;
                if (std::uint8_t scan = AltScan(ch); scan != 0) {
                    Extended(out, scan);
                } else if (ch < 0x20 || ch == 0x7F) {
                    out += Escape;
                    PlainCharacter(ch, out);
                }
                // else an Alt combination the PC keyboard has no code for: dropped
            }
            return;
        case State::InCsi:
        case State::InSs3: {
            bool csi = decoder.state == State::InCsi;
            if (csi && ch == '[' && decoder.params.empty()) {  // the Linux console's F1..F5
                decoder.state = State::InLinuxFunction;
                return;
            }
            if (ch >= 0x20 && ch <= 0x3F) {  // parameters and intermediates
                if (decoder.params.size() < MaxParams) decoder.params += static_cast<char>(ch);
                return;
            }
            decoder.state = State::Normal;
            if (ch < 0x40 || ch > 0x7E) {  // not a final byte: the sequence is broken, this is a key
                DecodeCharacter(decoder, ch, out);
                return;
            }
            if (decoder.params.size() >= MaxParams) return;
            if (csi)
                CsiKey(decoder.params, static_cast<char>(ch), out);
            else
                Ss3Key(decoder.params, static_cast<char>(ch), out);
            return;
        }
        case State::InLinuxFunction:
            decoder.state = State::Normal;
            if (ch >= 'A' && ch <= 'E')
                FunctionKey(static_cast<int>(ch - 'A') + 1, 1, out);
            else if (ch < 0x20 || ch > 0x7E)
                DecodeCharacter(decoder, ch, out);
            return;
    }
}

void DecodeNamedKey(KeyDecoder& decoder, std::string_view name, std::string& out) {
    DecodeIdle(decoder, out);
    if (name == "KEY_ENTER") {
        out += '\r';
    } else if (name == "KEY_BACKSPACE") {
        out += '\b';
    } else if (name == "KEY_BTAB") {
        Extended(out, 15);
    } else if (int n = FunctionKeyNumber(name); n != 0) {
        Extended(out, FunctionKeyScan(n));
    } else if (!ModifiedPadName(name, out)) {
        for (const NamedKey& k : NamedPadKeys) {
            if (k.name == name) {
                PadKey(k.key, k.modifierParam, out);
                return;
            }
        }
    }
}

void DecodeIdle(KeyDecoder& decoder, std::string& out) {
    if (decoder.state == KeyDecoder::State::AfterEscape) out += Escape;
    decoder.state = KeyDecoder::State::Normal;  // an unfinished sequence is dropped
    decoder.params.clear();
}

}  // namespace view
