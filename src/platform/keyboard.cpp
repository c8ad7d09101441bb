// Stand-in for the keyboard until the terminal view's own implementation replaces this file:
// the key queue and the script backend that tests use.
#include "platform/keyboard.h"

#include <deque>

#include "platform/event_wait.h"
#include "platform/signals.h"

namespace keyboard {
namespace {

enum class Source { None, Terminal, Script };
Source source = Source::None;
std::deque<std::uint8_t> queue;

}  // namespace

bool KeyPressed() {
    signals::CheckBreak();
    if (queue.empty() && source == Source::Terminal) events::Poll();
    return !queue.empty();
}

std::uint8_t ReadKey() {
    signals::CheckBreak();
    while (queue.empty()) {
        if (source == Source::Script) throw ScriptExhausted{};
        events::Wait(events::IdleWaitMs);
        signals::CheckBreak();
    }
    std::uint8_t key = queue.front();
    queue.pop_front();
    return key;
}

void UseTerminal() { source = Source::Terminal; }
void UseNone() { source = Source::None; }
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

void Reset() {
    queue.clear();
    source = Source::None;
}

}  // namespace keyboard
