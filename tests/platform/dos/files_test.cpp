#include "platform/dos/files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include <unistd.h>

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

}  // namespace
