// A timer on CLOCK_MONOTONIC that sends its signal to the thread that made it, so that the signal
// ends that thread's wait in the kernel (the save file's lock wait, the idle wait's read). Only
// platform/dos/linux includes this.
#pragma once

#include <signal.h>
#include <time.h>
#include <unistd.h>

namespace dos {

inline bool MakeThreadTimer(int sig, timer_t& timer) {
    struct sigevent ev {};
    ev.sigev_notify = SIGEV_THREAD_ID;
    ev.sigev_signo = sig;
#ifdef sigev_notify_thread_id
    ev.sigev_notify_thread_id = gettid();
#else
    ev._sigev_un._tid = gettid();  // a C library without the name has only its inner one
#endif
    return timer_create(CLOCK_MONOTONIC, &ev, &timer) == 0;
}

}  // namespace dos
