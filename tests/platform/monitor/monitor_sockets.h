// What the monitor tests share: a scratch game directory as the current directory, fresh
// platform records, and the raw packets of a socket as the other side sees them.
#pragma once

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <random>
#include <string>

#include "platform/clock/event_wait.h"
#include "platform/clock/systime.h"
#include "platform/dos/exit.h"
#include "platform/dos/signals.h"
#include "platform/screen/crt.h"
#include "platform/screen/keyboard.h"

namespace monitor_test {

inline sockaddr_un Address(const std::string& path) {
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::memcpy(a.sun_path, path.data(), path.size());
    return a;
}

inline int Connect(const std::string& path) {
    int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    sockaddr_un a = Address(path);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

inline int Listen(const std::string& path) {
    int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    sockaddr_un a = Address(path);
    EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    EXPECT_EQ(listen(fd, 8), 0);
    return fd;
}

inline void Send(int fd, const std::string& packet) {
    ASSERT_EQ(send(fd, packet.data(), packet.size(), MSG_NOSIGNAL), static_cast<ssize_t>(packet.size()));
}

// The next packet, waiting at most waitMs; nothing when none came, "" at the end of the
// connection.
inline std::optional<std::string> Receive(int fd, int waitMs = 0) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, waitMs) <= 0) return std::nullopt;
    std::string packet(8192, '\0');
    ssize_t n = recv(fd, packet.data(), packet.size(), MSG_DONTWAIT);
    if (n < 0) return std::nullopt;
    packet.resize(static_cast<std::size_t>(n));
    return packet;
}

class ScratchDirectory : public ::testing::Test {
protected:
    std::filesystem::path dir, previousDir;

    void SetUp() override {
        events::Reset();
        crt::Reset();
        keyboard::Reset();
        signals::Reset();
        dos::ResetExit();
        dos::UseTestEnd(true);
        systime::UseFakeClock({10, 0, 0, 0});
        std::random_device random;
        dir = std::filesystem::temp_directory_path() / ("vexal-monitor-" + std::to_string(random()));
        std::filesystem::create_directories(dir);
        previousDir = std::filesystem::current_path();
        std::filesystem::current_path(dir);
    }

    void TearDown() override {
        events::Reset();
        keyboard::Reset();
        dos::ResetExit();
        dos::UseTestEnd(false);
        systime::UseHostClock();
        std::filesystem::current_path(previousDir);
        std::filesystem::remove_all(dir);
    }
};

}  // namespace monitor_test
