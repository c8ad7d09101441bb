#include "platform/dos/signals.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>

#include "platform/dos/exit.h"
#include "platform/dos/handles.h"
#include "platform/dos/linux/thread_timer.h"

namespace signals {
namespace {

volatile std::sig_atomic_t breakFlag = 0;
volatile std::sig_atomic_t hangupFlag = 0;
volatile std::sig_atomic_t woken = 0;
int wakePipe[2] = {-1, -1};

// The read asleep or about to begin (-1: none), and whether a handler has put the pipe's writing
// end in its place: a read there fails at once (EBADF), as no read of the line ever does.
volatile std::sig_atomic_t readingFd = -1;
volatile std::sig_atomic_t readReplaced = 0;

// The wake-up timer: a real-time signal of its own (SIGALRM is the save file's lock wait's).
timer_t wakeTimer{};
bool wakeTimerMade = false;
std::uint64_t wakeTimerAt = UINT64_MAX;  // as last set
volatile std::sig_atomic_t wakeTimerFired = 0;

void Wake() {
    const int saved = errno;
    woken = 1;
    const int fd = readingFd;
    if (fd >= 0 && wakePipe[1] >= 0) {
        readingFd = -1;
        dup2(wakePipe[1], fd);
        readReplaced = 1;
    }
    if (wakePipe[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] ssize_t n = write(wakePipe[1], &byte, 1);  // a full pipe already wakes
    }
    errno = saved;
}

extern "C" void OnBreak(int) {
    breakFlag = 1;
    Wake();
}
extern "C" void OnHangup(int) {
    hangupFlag = 1;
    Wake();
}
extern "C" void OnWakeTimer(int) {
    wakeTimerFired = 1;
    Wake();
}
extern "C" void OnInput(int) { Wake(); }

// No SA_RESTART for the ones that stop the program: a wait in poll() wakes up at once, and so
// does everything else that waits. The wake-ups restart what they interrupt: a wait in poll()
// wakes anyway, and a read in the wait finds the descriptor Wake put in its place.
void Catch(int sig, void (*handler)(int), bool restart = false) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = restart ? SA_RESTART : 0;
    sigaction(sig, &sa, nullptr);
}

}  // namespace

void Install() {
    if (wakePipe[0] < 0) {
        if (pipe2(wakePipe, O_NONBLOCK | O_CLOEXEC) == 0) {
            // Never on a number a BBS could name for the caller's line.
            wakePipe[0] = dos::OwnHandle(wakePipe[0]);
            wakePipe[1] = dos::OwnHandle(wakePipe[1]);
        } else {
            wakePipe[0] = wakePipe[1] = -1;
        }
    }
    Catch(SIGINT, OnBreak);
    Catch(SIGTERM, OnBreak);
    Catch(SIGQUIT, OnBreak);
    Catch(SIGHUP, OnHangup);
    std::signal(SIGPIPE, SIG_IGN);
}

void CheckBreak() {
    if (!breakFlag) return;
    breakFlag = 0;
    // A program already ending (the carrier lost, the caller quit) ends at once, as it ended: a
    // BBS that sends SIGTERM as it hangs up must not turn a hang-up into an interrupt.
    dos::Halt(dos::Ending() ? dos::ExitCode : 255);
}

bool BreakPending() { return breakFlag != 0; }
bool HangupSeen() { return hangupFlag != 0; }

int WakeDescriptor() { return wakePipe[0]; }

void DrainWake() {
    woken = 0;
    if (wakePipe[0] < 0) return;
    char buffer[64];
    while (read(wakePipe[0], buffer, sizeof buffer) > 0) {
    }
}

bool Woken() { return woken != 0; }

long ReadUntilSignal(int fd, int spare, void* buffer, std::size_t size) {
    readingFd = fd;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    // A signal that came before the read was set up has woken the program already.
    ssize_t n = -1;
    int error = EINTR;
    if (woken == 0) {
        n = read(fd, buffer, size);
        error = errno;
    }
    readingFd = -1;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (readReplaced != 0) {
        readReplaced = 0;
        dup3(spare, fd, O_CLOEXEC);
        if (n < 0 && error == EBADF) error = EINTR;  // the handler's descriptor, never the line's
    }
    errno = error;
    return static_cast<long>(n);
}

bool WakeAt(std::uint64_t at) {
    if (at == wakeTimerAt && wakeTimerFired == 0) return true;
    if (!wakeTimerMade) {
        if (at == UINT64_MAX) return true;
        Catch(SIGRTMIN, OnWakeTimer, true);
        if (!dos::MakeThreadTimer(SIGRTMIN, wakeTimer)) return false;
        wakeTimerMade = true;
    }
    // The steady clock of systime::Milliseconds is CLOCK_MONOTONIC: the signal comes when it
    // reads at, never before.
    struct itimerspec when {};
    if (at != UINT64_MAX) {
        when.it_value.tv_sec = static_cast<time_t>(at / 1000);
        when.it_value.tv_nsec = static_cast<long>(at % 1000) * 1'000'000;
        if (when.it_value.tv_sec == 0 && when.it_value.tv_nsec == 0) when.it_value.tv_nsec = 1;  // all zero disarms
    }
    wakeTimerFired = 0;
    if (timer_settime(wakeTimer, TIMER_ABSTIME, &when, nullptr) != 0) {
        wakeTimerAt = UINT64_MAX;
        return false;
    }
    wakeTimerAt = at;
    return true;
}

bool WakeOnInput(int fd) {
    Catch(SIGIO, OnInput, true);  // before the first signal can come: SIGIO's own action ends the program
    const int flags = fcntl(fd, F_GETFL);
    return flags >= 0 && fcntl(fd, F_SETOWN, getpid()) == 0 && fcntl(fd, F_SETFL, flags | O_ASYNC) == 0;
}

void RaiseBreak() {
    breakFlag = 1;
    Wake();
}
void RaiseHangup() {
    hangupFlag = 1;
    Wake();
}

void Reset() {
    breakFlag = 0;
    hangupFlag = 0;
    DrainWake();
}

}  // namespace signals
