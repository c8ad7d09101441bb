// The idle wait asleep in a terminal line's own read: a pseudo-terminal as the line (HANDLE), its
// master as the caller, the host clock. Each wait below has a limit far beyond what it should
// take, so that a wait that slept through its wake-up fails instead of passing late.
#include <fcntl.h>
#include <pthread.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "platform/clock/event_wait.h"
#include "platform/clock/systime.h"
#include "platform/dos/signals.h"
#include "platform/line/line.h"

namespace {

constexpr int LongMs = 10'000;  // what no wait here may come near

line::Line theLine;
short lineReady = -1;  // what the line's service was told at the last wait
short listenerReady = -1;

int PrepareLine(void*, short* wanted) { return line::WaitDescriptor(theLine, true, wanted); }
void ServiceLine(void*, short ready) {
    lineReady = ready;
    line::Service(theLine, ready, 0);
}
std::uint64_t LineWakeAt(void*) { return line::WakeAt(theLine); }
bool SleepLine(void*, short* ready) { return line::SleepRead(theLine, ready); }

int listener = -1;
int PrepareListener(void*, short* wanted) {
    *wanted = events::In | events::Signalled;
    return listener;
}
void ServiceListener(void*, short ready) { listenerReady = ready; }

// Runs what in a thread that takes no signal: a signal meant for the waiting thread reaches it.
template <typename What>
std::thread Beside(What what) {
    return std::thread([what] {
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, nullptr);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        what();
    });
}

class SleepingRead : public ::testing::Test {
protected:
    void SetUp() override {
        systime::UseHostClock();
        signals::Install();
        signals::Reset();
        events::Reset();
        ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        std::string reason;
        ASSERT_TRUE(line::Open(theLine, "HANDLE " + std::to_string(slave), reason)) << reason;
        line::SetControl(theLine, true, true);  // RTS up: the line reads
        events::AddFirst(events::Source{nullptr, &PrepareLine, &ServiceLine, &LineWakeAt, &SleepLine});
        lineReady = listenerReady = -1;
    }
    void TearDown() override {
        events::Reset();
        line::Close(theLine);
        if (listener >= 0) close(listener);
        listener = -1;
        close(master);
        close(slave);
        signals::Reset();
    }
    std::string Taken() {
        std::string got;
        for (int b = line::TakeByte(theLine); b >= 0; b = line::TakeByte(theLine)) got.push_back(static_cast<char>(b));
        return got;
    }
    void Type(const std::string& keys) { ASSERT_EQ(write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size())); }
    // A listening socket that signals a caller, as the monitor's does.
    std::string Listen() {
        listener = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        EXPECT_TRUE(signals::WakeOnInput(listener));
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::snprintf(a.sun_path + 1, sizeof a.sun_path - 1, "vexal-sleeping-read-%d", getpid());
        const auto size = static_cast<socklen_t>(sizeof(sa_family_t) + 1 + std::string(a.sun_path + 1).size());
        EXPECT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&a), size), 0);
        EXPECT_EQ(listen(listener, 4), 0);
        events::Add(events::Source{nullptr, &PrepareListener, &ServiceListener});
        return std::string(reinterpret_cast<const char*>(&a), size);
    }
    static void Call(const std::string& address) {
        const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
        connect(fd, reinterpret_cast<const sockaddr*>(address.data()), static_cast<socklen_t>(address.size()));
        close(fd);
    }
    int master = -1, slave = -1;
};

TEST_F(SleepingRead, KeysAreTakenByTheReadThatSleptAndTheSleepEndsForThem) {
    Type("ab");
    events::Wait(LongMs);
    EXPECT_EQ(Taken(), "ab");
    EXPECT_EQ(lineReady, events::Taken);  // the service read nothing more
    EXPECT_GE(theLine.sleepFd, 0);

    const std::uint64_t start = systime::Milliseconds();
    std::thread typist = Beside([this] { Type("c"); });
    events::Wait(LongMs);
    typist.join();
    EXPECT_LT(systime::Milliseconds() - start, static_cast<std::uint64_t>(LongMs / 2));
    EXPECT_EQ(Taken(), "c");
}

TEST_F(SleepingRead, TheTimeToWakeEndsTheSleepAndNeverBeforeIt) {
    for (int ms : {1, 30}) {
        const std::uint64_t start = systime::Milliseconds();
        events::Wait(ms);
        EXPECT_GE(systime::Milliseconds(), start + static_cast<std::uint64_t>(ms));
        EXPECT_EQ(lineReady, 0);
    }
    EXPECT_GE(theLine.sleepFd, 0);
    Type("x");  // the line is read in its own place again after the timer's signal
    events::Wait(LongMs);
    EXPECT_EQ(Taken(), "x");
}

TEST_F(SleepingRead, ASignalEndsTheSleepWhetherItCameBeforeOrDuringIt) {
    const std::string address = Listen();
    // Before: the call is waiting when the wait begins, and its signal has come already.
    Call(address);
    const std::uint64_t start = systime::Milliseconds();
    events::Wait(LongMs);
    EXPECT_LT(systime::Milliseconds() - start, static_cast<std::uint64_t>(LongMs / 2));
    EXPECT_EQ(listenerReady & events::In, events::In);
    const int accepted = accept(listener, nullptr, nullptr);
    EXPECT_GE(accepted, 0);
    close(accepted);

    // During: a call while the wait sleeps in the line's read; then a hang-up.
    const struct {
        void (*act)(const std::string& address);
        bool hangsUp;
    } cases[] = {{&Call, false}, {[](const std::string&) { kill(getpid(), SIGHUP); }, true}};
    for (const auto& c : cases) {
        listenerReady = -1;
        const std::uint64_t before = systime::Milliseconds();
        std::thread other = Beside([&] { c.act(address); });
        events::Wait(LongMs);
        other.join();
        EXPECT_LT(systime::Milliseconds() - before, static_cast<std::uint64_t>(LongMs / 2));
        EXPECT_EQ(signals::HangupSeen(), c.hangsUp);
        if (!c.hangsUp) {
            EXPECT_EQ(listenerReady & events::In, events::In);
            close(accept(listener, nullptr, nullptr));
            Type("k");  // nothing of the line is lost or left in another's place
            events::Wait(LongMs);
            EXPECT_EQ(Taken(), "k");
        }
    }
    EXPECT_FALSE(line::Modem(theLine).dcd);
}

TEST_F(SleepingRead, TheCallersHangUpEndsTheSleepAsTheEndOfInput) {
    Type("z");
    events::Wait(LongMs);
    EXPECT_EQ(Taken(), "z");
    std::thread caller = Beside([this] {
        close(master);
        master = -1;
    });
    events::Wait(LongMs);
    caller.join();
    EXPECT_FALSE(line::Modem(theLine).dcd);
}

TEST_F(SleepingRead, ALineThatIsNoTerminalIsPolled) {
    line::Close(theLine);
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    std::string reason;
    ASSERT_TRUE(line::Open(theLine, "HANDLE " + std::to_string(pair[0]), reason)) << reason;
    line::SetControl(theLine, true, true);
    ASSERT_EQ(write(pair[1], "p", 1), 1);
    events::Wait(LongMs);
    EXPECT_EQ(Taken(), "p");
    EXPECT_EQ(lineReady & events::In, events::In);
    EXPECT_LT(theLine.sleepFd, 0);
    line::Close(theLine);
    close(pair[0]);
    close(pair[1]);
}

}  // namespace
