#include "platform/dos/signals.h"

#include <csignal>

#include "platform/dos/exit.h"

namespace signals {
namespace {

volatile std::sig_atomic_t breakFlag = 0;
volatile std::sig_atomic_t hangupFlag = 0;

extern "C" void OnBreak(int) { breakFlag = 1; }
extern "C" void OnHangup(int) { hangupFlag = 1; }

void Catch(int sig, void (*handler)(int)) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no SA_RESTART: a wait in poll() wakes up at once
    sigaction(sig, &sa, nullptr);
}

}  // namespace

void Install() {
    Catch(SIGINT, OnBreak);
    Catch(SIGTERM, OnBreak);
    Catch(SIGQUIT, OnBreak);
    Catch(SIGHUP, OnHangup);
    std::signal(SIGPIPE, SIG_IGN);
}

void CheckBreak() {
    if (breakFlag) {
        breakFlag = 0;
        dos::Halt(255);
    }
}

bool BreakPending() { return breakFlag != 0; }
bool HangupSeen() { return hangupFlag != 0; }

void RaiseBreak() { breakFlag = 1; }
void RaiseHangup() { hangupFlag = 1; }

void Reset() {
    breakFlag = 0;
    hangupFlag = 0;
}

}  // namespace signals
