#include "platform/screen/keyboard.h"

#include <deque>

#include "platform/clock/event_wait.h"
#include "platform/clock/systime.h"
#include "platform/dos/signals.h"

namespace keyboard {
namespace {

enum class Source { None, Terminal, Script };

Source source = Source::None;
TerminalReader reader = nullptr;
std::uint64_t lastReadMs = 0;
bool readOnce = false;
std::deque<std::uint8_t> queue;

void ReadTerminalNow() {
    if (source == Source::Terminal && reader != nullptr) reader();
}

// Reading the terminal costs system calls; a key wait asks thousands of times a second. Without
// a terminal to read (a headless node) not even the clock is read.
void ReadTerminalPaced() {
    if (source != Source::Terminal || reader == nullptr) return;
    std::uint64_t now = systime::Milliseconds();
    if (readOnce && now == lastReadMs) return;
    readOnce = true;
    lastReadMs = now;
    ReadTerminalNow();
}

}  // namespace

bool KeyPressed() {
    signals::CheckBreak();
    if (queue.empty()) ReadTerminalPaced();
    return !queue.empty();
}

namespace {

int NextKey(bool unlessGone) {
    signals::CheckBreak();
    for (;;) {
        if (!queue.empty()) {
            std::uint8_t key = queue.front();
            queue.pop_front();
            return key;
        }
        if (unlessGone && Gone()) return -1;
        if (source == Source::Script) throw ScriptExhausted{};
        ReadTerminalNow();
        if (queue.empty()) events::WaitUntil(events::NoWake);  // the terminal's input wakes it
        signals::CheckBreak();
    }
}

}  // namespace

std::uint8_t ReadKey() { return static_cast<std::uint8_t>(NextKey(false)); }

int ReadKeyUnlessGone() { return NextKey(true); }

bool Gone() { return source == Source::None || signals::HangupSeen(); }

bool TakeExtended(std::uint8_t scanCode) {
    ReadTerminalPaced();
    for (std::size_t i = 0; i + 1 < queue.size(); ++i) {
        if (queue[i] != 0) continue;
        if (queue[i + 1] == scanCode) {
            queue.erase(queue.begin() + static_cast<std::ptrdiff_t>(i), queue.begin() + static_cast<std::ptrdiff_t>(i + 2));
            return true;
        }
        ++i;  // the scan code of another extended key
    }
    return false;
}

void UseTerminal(TerminalReader readTerminal) {
    source = Source::Terminal;
    reader = readTerminal;
    readOnce = false;
}

void UseNone() {
    source = Source::None;
    reader = nullptr;
    queue.clear();
}

void UseScript() { source = Source::Script; }

void Push(std::string_view keys) {
    for (char c : keys) queue.push_back(static_cast<std::uint8_t>(c));
}

void PushExtended(std::uint8_t scanCode) {
    queue.push_back(0);
    queue.push_back(scanCode);
}

bool ScriptEmpty() { return queue.empty(); }

void Enqueue(std::uint8_t key) { queue.push_back(key); }

void EnqueueExtended(std::uint8_t scanCode) { PushExtended(scanCode); }

void Reset() { UseNone(); }

}  // namespace keyboard
