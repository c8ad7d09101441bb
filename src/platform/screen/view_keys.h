// What the sysop types on the terminal, turned into the keys of a PC keyboard: a character
// becomes its code page 437 byte, a special key becomes 0 followed by its PC scan code.
//
// The terminal reader (curses) hands over each read: a character, or a special key by its curses
// name ("KEY_F(1)", "KEY_UP", "kUP5"...), which keeps this table free of curses itself. An escape
// followed at once by a character is an Alt combination. An escape sequence that curses did not
// recognise (its terminal description does not match the terminal) is decoded here when it is
// one of the usual VT, xterm or Linux console keys, and dropped whole otherwise, so that it never
// reaches the program as ESC and stray letters. A lone escape is the Esc key.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace view {

struct KeyDecoder {
    enum class State { Normal, AfterEscape, InCsi, InSs3, InLinuxFunction } state = State::Normal;
    std::string params;  // of the escape sequence being read
};

// Each decoding appends the PC key bytes (possibly none) to out.
void DecodeCharacter(KeyDecoder& decoder, char32_t ch, std::string& out);
void DecodeNamedKey(KeyDecoder& decoder, std::string_view name, std::string& out);
// Nothing more has arrived for now: a pending escape is the Esc key.
void DecodeIdle(KeyDecoder& decoder, std::string& out);

}  // namespace view
