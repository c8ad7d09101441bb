// Which descriptors the program inherited, the floor of its own, and which host objects are the
// caller's line.
#include "platform/dos/handles.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <vector>

#include "platform/dos/caller_line.h"

namespace {

class Handles : public ::testing::Test {
protected:
    void TearDown() override {
        dos::ForgetInheritedHandles();
        dos::ResetCallerLine();
    }
};

TEST_F(Handles, OnlyWhatWasOpenAtTheStartCountsAsInherited) {
    int before[2];
    ASSERT_EQ(pipe(before), 0);
    dos::NoteInheritedHandles();
    int after = open("/dev/null", O_RDONLY);
    ASSERT_GE(after, 0);
    EXPECT_TRUE(dos::HandleInherited(before[0]));
    EXPECT_TRUE(dos::HandleInherited(STDERR_FILENO));
    EXPECT_FALSE(dos::HandleInherited(after));  // open, but the program's own
    close(before[0]);
    EXPECT_FALSE(dos::HandleInherited(before[0]));  // passed, but closed since
    EXPECT_FALSE(dos::HandleInherited(-1));
    EXPECT_FALSE(dos::HandleInherited(987654));
    close(before[1]);
    close(after);

    dos::ForgetInheritedHandles();  // nothing noted (tests): any open descriptor counts
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    EXPECT_TRUE(dos::HandleInherited(pair[0]));
    close(pair[0]);
    close(pair[1]);
}

TEST_F(Handles, ADescriptorThatPollCannotSeeIsNotedToo) {
    // An O_PATH descriptor answers every poll() as a closed one would; it was passed all the same.
    int path = open("/", O_PATH | O_DIRECTORY);
    ASSERT_GE(path, 0);
    ASSERT_LT(path, dos::OwnHandleFloor);
    int plain = open("/dev/null", O_RDONLY);
    ASSERT_GE(plain, 0);
    dos::NoteInheritedHandles();
    EXPECT_TRUE(dos::HandleInherited(path));
    EXPECT_TRUE(dos::HandleInherited(plain));
    int own = dos::OwnHandle(open("/dev/null", O_RDONLY));
    EXPECT_FALSE(dos::HandleInherited(own));
    for (int fd : {path, plain, own}) close(fd);
}

TEST_F(Handles, EveryDescriptorOfAParentThatPassedHundredsIsNoted) {
    // More than one read of the descriptor listing holds: the last ones count as much as the first.
    std::vector<int> passed;
    for (int i = 0; i < 600; ++i) {
        int fd = fcntl(STDERR_FILENO, F_DUPFD, 3);
        ASSERT_GE(fd, 0);
        passed.push_back(fd);
    }
    dos::NoteInheritedHandles();
    int own = dos::OwnHandle(open("/dev/null", O_RDONLY));
    EXPECT_GT(own, passed.back());
    for (int fd : passed) EXPECT_TRUE(dos::HandleInherited(fd)) << fd;
    EXPECT_FALSE(dos::HandleInherited(own));
    close(own);
    for (int fd : passed) close(fd);
}

TEST_F(Handles, TheProgramsOwnDescriptorsGoAboveTheFloorAndAboveEveryInheritedOne) {
    // A parent that passed a descriptor above the floor: the program's own go above that one.
    int high = fcntl(STDERR_FILENO, F_DUPFD, dos::OwnHandleFloor + 10);
    ASSERT_GE(high, dos::OwnHandleFloor + 10);
    dos::NoteInheritedHandles();
    int low = open("/dev/null", O_RDONLY);
    ASSERT_LT(low, dos::OwnHandleFloor);
    int own = dos::OwnHandle(low);
    EXPECT_GT(own, high);
    EXPECT_EQ(fcntl(low, F_GETFD), -1);  // the low number is free again
    EXPECT_EQ(fcntl(own, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
    EXPECT_EQ(dos::OwnHandle(own), own);  // already up there
    EXPECT_EQ(dos::OwnHandle(-1), -1);
    close(own);
    close(high);
}

TEST_F(Handles, TheCallersLineIsKnownByItsDeviceItsSocketOrItsFile) {
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    const std::string device = ttyname(slave);
    int again = open(device.c_str(), O_RDWR | O_NOCTTY);  // the same terminal, opened anew
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    int sameSocket = dup(pair[0]);

    EXPECT_FALSE(dos::IsCallerLine(slave));  // nothing named yet
    dos::SetCallerLine({*dos::ObjectOfPath(device), *dos::ObjectOfDescriptor(pair[0])}, true);
    EXPECT_TRUE(dos::CallerLineDecided());
    EXPECT_TRUE(dos::IsCallerLine(slave));
    EXPECT_TRUE(dos::IsCallerLine(again));
    EXPECT_FALSE(dos::IsCallerLine(master));  // the other end of the terminal
    EXPECT_TRUE(dos::IsCallerLine(sameSocket));
    EXPECT_FALSE(dos::IsCallerLine(pair[1]));  // the socket's other end
    EXPECT_FALSE(dos::IsCallerLine(-1));
    EXPECT_FALSE(dos::ObjectOfPath("/nonexistent/vexal-line").has_value());

    dos::SetCallerLine({}, false);
    EXPECT_FALSE(dos::CallerLineDecided());
    EXPECT_FALSE(dos::IsCallerLine(slave));
    for (int fd : {master, slave, again, pair[0], pair[1], sameSocket}) close(fd);
}

// /dev/tty in a process without a terminal names nothing the host can tell: it may be any
// terminal, so it is taken for every one, and still for no socket.
TEST_F(Handles, ATerminalThatCannotBeNamedIsTakenForAnyTerminal) {
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (setsid() < 0) _exit(10);  // no controlling terminal from here on
        const std::optional<dos::HostObject> tty = dos::ObjectOfPath("/dev/tty");
        if (!tty || !tty->device) _exit(11);
        dos::SetCallerLine({*tty}, true);
        if (!dos::IsCallerLine(slave)) _exit(12);
        if (dos::IsCallerLine(pair[0])) _exit(13);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    for (int fd : {master, slave, pair[0], pair[1]}) close(fd);
}

}  // namespace
