// Running a piece of the game in a child process: as another node does (the child has the test's
// records and current directory as they were at the fork), or as an ordinary user, for whom a
// read-only file really refuses write access (the tests may run as root).
#pragma once

#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "platform/dos/exit.h"

namespace child {

// Starts fn in a child; its result (0..255) is the child's exit status, a program end inside it
// gives that end's status. The child never returns into the test.
inline pid_t Start(const std::function<int()>& fn, bool unprivileged = false) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    int status = 0;
    if (unprivileged && geteuid() == 0) {
        constexpr gid_t Nobody = 65534;
        if (setgroups(0, nullptr) != 0 || setgid(Nobody) != 0 || setuid(Nobody) != 0) _exit(250);
    }
    try {
        status = fn();
    } catch (const dos::ProgramEnd& end) {
        status = end.status;
    } catch (...) {
        status = 251;
    }
    _exit(status & 0xFF);
}

// Waits for every child, at most timeout in all; children still running then are killed and
// count as failed (-1). The exit status of each child, in order.
inline std::vector<int> WaitAll(const std::vector<pid_t>& pids, std::chrono::milliseconds timeout) {
    std::vector<int> results(pids.size(), -1);
    std::vector<bool> done(pids.size(), false);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::size_t left = pids.size();
    while (left > 0) {
        for (std::size_t i = 0; i < pids.size(); ++i) {
            if (done[i]) continue;
            int status = 0;
            if (waitpid(pids[i], &status, WNOHANG) == pids[i]) {
                done[i] = true;
                --left;
                results[i] = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
        }
        if (left == 0) break;
        if (std::chrono::steady_clock::now() > deadline) {
            for (std::size_t i = 0; i < pids.size(); ++i) {
                if (done[i]) continue;
                kill(pids[i], SIGKILL);
                waitpid(pids[i], nullptr, 0);
            }
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return results;
}

// A gate that children wait at until the test opens it, so that they start at the same moment.
class StartGate {
public:
    StartGate() {
        if (pipe(fds_) != 0) fds_[0] = fds_[1] = -1;
    }
    ~StartGate() {
        for (int fd : fds_)
            if (fd >= 0) close(fd);
    }
    StartGate(const StartGate&) = delete;
    StartGate& operator=(const StartGate&) = delete;

    bool Ready() const { return fds_[0] >= 0; }
    // In a child: blocks until the gate is opened (or the test has gone).
    void Pass() {
        close(fds_[1]);
        fds_[1] = -1;
        char byte = 0;
        while (read(fds_[0], &byte, 1) < 0 && errno == EINTR) {
        }
    }
    // In the test: lets every child through at once.
    void Open() {
        if (fds_[1] >= 0) close(fds_[1]);
        fds_[1] = -1;
    }

private:
    int fds_[2] = {-1, -1};
};

// Runs fn as an ordinary user and gives its result.
inline int RunUnprivileged(const std::function<int()>& fn) {
    return WaitAll({Start(fn, true)}, std::chrono::seconds(30))[0];
}

}  // namespace child
