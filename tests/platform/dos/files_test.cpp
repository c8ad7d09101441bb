#include "platform/dos/files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/dos/exit.h"
#include "platform/dos/path.h"
#include "platform/dos/signals.h"

namespace {

class DosFiles : public ::testing::Test {
protected:
    std::filesystem::path dir;
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() / ("vexal-files-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(dir);
        dos::ClearFileFailure();
    }
    void TearDown() override {
        std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
        std::filesystem::remove_all(dir);
    }
    std::string In(const std::string& name) const { return (dir / name).string(); }
    std::string Read(const std::string& name) const {
        std::ifstream in(In(name), std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

TEST_F(DosFiles, ANameInAnotherCaseIsFoundWhereverItLiesInALargeFolder) {
    // Far more entries than one read of the folder's listing holds.
    for (int i = 0; i < 700; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "Puzzle-%03d.Dat", i);
        std::ofstream(In(name)) << i;
    }
    for (int i = 0; i < 700; ++i) {
        char asked[32], stored[32];
        std::snprintf(asked, sizeof asked, "PUZZLE-%03d.DAT", i);
        std::snprintf(stored, sizeof stored, "Puzzle-%03d.Dat", i);
        EXPECT_EQ(dos::HostPath(In(asked)), In(stored));
    }
    EXPECT_EQ(dos::HostPath(In("PUZZLE-700.DAT")), In("PUZZLE-700.DAT"));  // none: kept as written
    EXPECT_EQ(dos::HostPath(dir.string() + "/NOWHERE/X.DAT"), dir.string() + "/NOWHERE/X.DAT");
}

TEST_F(DosFiles, CreatingForAppendKeepsWhatIsThere) {
    // Two nodes that both found the log missing: the second create must not wipe the first entry.
    dos::TextFile first, second;
    ASSERT_EQ(dos::CreateTextForAppend(first, In("ERROR.LOG")), 0);
    ASSERT_EQ(dos::CreateTextForAppend(second, In("ERROR.LOG")), 0);
    ASSERT_EQ(dos::WriteTextLine(first, "node 1"), 0);
    ASSERT_EQ(dos::CloseText(first), 0);
    ASSERT_EQ(dos::WriteTextLine(second, "node 2"), 0);
    ASSERT_EQ(dos::CloseText(second), 0);
    EXPECT_EQ(Read("ERROR.LOG"), "node 1\r\nnode 2\r\n");
}

TEST_F(DosFiles, TheLastFailureNamesTheFileAndTheHostsReason) {
    std::filesystem::create_directory(dir / "folder");
    std::ofstream(In("locked.dat")) << "x";
    std::filesystem::permissions(In("locked.dat"), std::filesystem::perms::none);
    const struct {
        const char* name;
        std::uint16_t error;
        const char* reason;
    } cases[] = {
        {"missing.dat", dos::FileNotFound, "No such file or directory"},
        {"nowhere/missing.dat", dos::PathNotFound, "No such file or directory"},
        {"folder", dos::FileAccessDenied, "Is a directory"},
        {"locked.dat", dos::FileAccessDenied, "Permission denied"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (std::string(c.name) == "locked.dat" && geteuid() == 0) continue;  // root reads anything
        dos::RecordFile f;
        EXPECT_EQ(dos::OpenRecordFile(f, In(c.name), 64, 0), c.error);
        EXPECT_EQ(dos::LastFileFailure().error, c.error);
        EXPECT_EQ(dos::LastFileFailure().path, In(c.name));
        EXPECT_EQ(dos::LastFileFailure().reason, c.reason);
        // Using the file that never opened keeps the open's failure for the message.
        std::uint8_t record[64];
        EXPECT_EQ(dos::ReadRecord(f, record), dos::FileNotOpen);
        EXPECT_EQ(dos::LastFileFailure().error, c.error);
    }

    std::ofstream(In("short.dat")) << "too short";
    dos::RecordFile f;
    ASSERT_EQ(dos::OpenRecordFile(f, In("short.dat"), 64, 0), 0);
    EXPECT_EQ(dos::LastFileFailure().error, 0);  // a good open clears it
    std::uint8_t record[64];
    EXPECT_EQ(dos::ReadRecord(f, record), dos::DiskReadError);
    EXPECT_EQ(dos::LastFileFailure().path, In("short.dat"));
    dos::CloseRecordFile(f);
}

// A socket file in the directory, as another user could leave one.
void MakeSocketFile(const std::string& path) {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    path.copy(a.sun_path, sizeof a.sun_path - 1);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    close(fd);
}

TEST_F(DosFiles, OnlyARegularFileOpensAndWhatIsInTheWayIsNamed) {
    // A FIFO would hold open() until a writer came, past the caller's hang-up; a device would be
    // opened as a device. Neither is opened at all.
    std::filesystem::create_directory(dir / "folder");
    ASSERT_EQ(mkfifo(In("fifo").c_str(), 0600), 0);
    MakeSocketFile(In("socket"));
    std::ofstream(In("target")) << "x";
    std::filesystem::create_symlink(In("target"), In("link"));
    std::filesystem::create_symlink(In("gone"), In("dangling"));
    const struct {
        std::string name;
        dos::Links links;
        const char* reason;
    } cases[] = {
        {In("folder"), dos::Links::Follow, "Is a directory"},
        {In("fifo"), dos::Links::Follow, "Is a FIFO, not a regular file"},
        {In("socket"), dos::Links::Follow, "Is a socket, not a regular file"},
        {"/dev/zero", dos::Links::Follow, "Is a device, not a regular file"},
        {In("link"), dos::Links::Refuse, "Is a symbolic link, which is not followed for this file"},
        {In("dangling"), dos::Links::Refuse, "Is a symbolic link, which is not followed for this file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dos::RecordFile r;
        EXPECT_EQ(dos::OpenRecordFile(r, c.name, 81, dos::OpenReadWriteDenyNone, c.links), dos::FileAccessDenied);
        EXPECT_EQ(dos::LastFileFailure().reason, c.reason);
        EXPECT_EQ(dos::LastFileFailure().path, c.name);
        // A create finds the name taken by what it is, not by "File exists".
        EXPECT_EQ(dos::CreateNewRecordFile(r, c.name, 81, c.links), dos::FileAccessDenied);
        EXPECT_EQ(dos::LastFileFailure().reason, c.reason);
        EXPECT_EQ(dos::CheckWritable(c.name, c.links), dos::FileAccessDenied);
        EXPECT_EQ(dos::LastFileFailure().reason, c.reason);
        dos::TextFile t;
        if (c.links == dos::Links::Follow) {
            EXPECT_EQ(dos::OpenTextRead(t, c.name), dos::FileAccessDenied);
            EXPECT_EQ(dos::LastFileFailure().reason, c.reason);
        }
        EXPECT_EQ(dos::CreateTextForAppend(t, c.name, c.links), dos::FileAccessDenied);
        EXPECT_EQ(dos::LastFileFailure().reason, c.reason);
        // A file that must be new takes nothing that has the name, and says what has it.
        EXPECT_EQ(dos::CreateNewTextFile(t, c.name), dos::FileAlreadyExists);
        EXPECT_EQ(dos::LastFileFailure().reason, c.reason);
    }
    // Nothing was written through the links; followed, the same link opens its file.
    EXPECT_EQ(Read("target"), "x");
    EXPECT_FALSE(std::filesystem::exists(dir / "gone"));
    dos::RecordFile r;
    ASSERT_EQ(dos::OpenRecordFile(r, In("link"), 1, dos::OpenReadOnlyDenyNone), 0);
    dos::CloseRecordFile(r);
}

TEST_F(DosFiles, ATextFileThatGoesOnAndOnIsAReadError) {
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"one line that never ends", std::string(dos::MaxTextBytes + 10, 'x')},
        {"lines that never end", std::string(dos::MaxTextBytes + 10, '\n')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(In("DOOR.SYS"), std::ios::binary) << c.bytes;
        dos::TextFile f;
        ASSERT_EQ(dos::OpenTextRead(f, In("DOOR.SYS")), 0);
        Text line;
        std::uint16_t e = 0;
        std::size_t lines = 0;
        while (e == 0 && !dos::TextEof(f)) {
            e = dos::ReadTextLine(f, line);
            ++lines;
        }
        EXPECT_EQ(e, dos::DiskReadError);
        EXPECT_LE(lines, dos::MaxTextBytes + 1);
        EXPECT_EQ(dos::LastFileFailure().path, In("DOOR.SYS"));
        EXPECT_EQ(dos::LastFileFailure().reason, "Goes on past 1048576 bytes, which no file the door reads does");
        dos::CloseText(f);
    }
    // Up to the limit a file reads to its end.
    std::ofstream(In("DOOR.SYS"), std::ios::binary) << std::string(dos::MaxTextBytes - 2, 'y') << "\r\n";
    dos::TextFile f;
    ASSERT_EQ(dos::OpenTextRead(f, In("DOOR.SYS")), 0);
    Text line;
    EXPECT_EQ(dos::ReadTextLine(f, line), 0);
    EXPECT_EQ(line.size(), 255u);
    EXPECT_TRUE(dos::TextEof(f));
    dos::CloseText(f);
}

TEST_F(DosFiles, AFailedReadIsAnIoErrorNotTheEndOfTheFile) {
    // A regular file whose every read fails with EIO: this process's memory from address 0.
    dos::TextFile f;
    ASSERT_EQ(dos::OpenTextRead(f, "/proc/self/mem"), 0);
    EXPECT_FALSE(dos::TextEof(f));  // a loop until the end still reads the line that fails
    Text line;
    EXPECT_EQ(dos::ReadTextLine(f, line), dos::DiskReadError);
    EXPECT_EQ(dos::LastFileFailure().reason, "Input/output error");
    EXPECT_EQ(dos::ReadTextLine(f, line), dos::DiskReadError);  // and stays failed
    dos::CloseText(f);
}

int readChecks = 0;
void CountReadCheck() {
    ++readChecks;
    signals::CheckBreak();
}

TEST_F(DosFiles, EveryReadOfATextFileLetsACtrlBreakEndTheProgram) {
    std::ofstream(In("Vexal.ctl"), std::ios::binary) << std::string(20000, 'z');
    readChecks = 0;
    dos::SetReadCheck(CountReadCheck);
    dos::TextFile f;
    ASSERT_EQ(dos::OpenTextRead(f, In("Vexal.ctl")), 0);
    Text line;
    EXPECT_EQ(dos::ReadTextLine(f, line), 0);
    EXPECT_GE(readChecks, 5);  // 20,000 bytes in reads of 4 KB, and the end

    dos::ResetExit();
    dos::UseTestEnd(true);
    ASSERT_EQ(dos::OpenTextRead(f, In("Vexal.ctl")), 0);
    signals::RaiseBreak();
    int status = -1;
    try {
        dos::ReadTextLine(f, line);
    } catch (const dos::ProgramEnd& end) {
        status = end.status;
    }
    EXPECT_EQ(status, 255);
    dos::CloseText(f);
    dos::SetReadCheck(nullptr);
    dos::UseTestEnd(false);
    dos::ResetExit();
    signals::Reset();
}

}  // namespace
