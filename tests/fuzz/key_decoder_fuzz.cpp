// Any sequence of what the sysop's terminal hands over (characters, curses' key names, pauses)
// through the key decoder, checked against a model of its states: a printable character typed
// on its own is that character; an escape sequence gives at most one key, never ESC and stray
// letters; an extended key always comes whole, 0 and a scan code; a pause leaves nothing pending.
//
// Input: a byte below F0h is a character; F0h and three bytes, a character of that number;
// F1h, a length and that many bytes, a key name; F2h, a pause.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/screen/view_keys.h"

namespace {

using State = view::KeyDecoder::State;

// Every 0 is followed by the scan code of its key.
bool WholeKeys(const std::string& out) {
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (out[i] != '\0') continue;
        if (i + 1 == out.size() || out[i + 1] == '\0') return false;
        ++i;
    }
    return true;
}

bool OneKeyAtMost(const std::string& out) {
    return out.empty() || (out.size() == 2 && out[0] == '\0') ||
           (out.size() == 1 && std::string_view("*+,-./0123456789\r=").find(out[0]) != std::string_view::npos);
}

void Character(view::KeyDecoder& d, char32_t ch) {
    const State before = d.state;
    std::string out;
    view::DecodeCharacter(d, ch, out);
    if (!WholeKeys(out) || d.params.size() > 16) std::abort();
    if (before == State::Normal && ch >= 0x20 && ch <= 0x7E && out != std::string(1, static_cast<char>(ch)))
        std::abort();
    // The final byte of a sequence ends it with one key or none.
    if ((before == State::InCsi || before == State::InSs3) && ch >= 0x40 && ch <= 0x7E && !(before == State::InCsi && ch == '[')) {
        if (d.state != State::Normal || !OneKeyAtMost(out)) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    view::KeyDecoder d;
    std::size_t i = 0;
    while (i < size) {
        const std::uint8_t op = data[i++];
        if (op < 0xF0) {
            Character(d, op);
        } else if (op == 0xF0 && i + 3 <= size) {
            Character(d, static_cast<char32_t>(data[i] << 16 | data[i + 1] << 8 | data[i + 2]));
            i += 3;
        } else if (op == 0xF1 && i < size) {
            const std::size_t length = data[i++];
            const std::size_t n = std::min(length, size - i);
            std::string out;
            view::DecodeNamedKey(d, std::string_view(reinterpret_cast<const char*>(data + i), n), out);
            i += n;
            // A name is one key or none, after what a pending escape gave.
            if (!WholeKeys(out) || d.state != State::Normal) std::abort();
        } else if (op == 0xF2) {
            std::string out;
            view::DecodeIdle(d, out);
            if (d.state != State::Normal || !d.params.empty() || out.size() > 1) std::abort();
        }
    }
    return 0;
}
