#include "platform/dos/path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include <unistd.h>

namespace {

// A folder of many entries (more than one read of the directory returns) and one nested folder,
// with the current directory in it for the test.
class HostPaths : public ::testing::Test {
protected:
    std::filesystem::path dir, before;
    void SetUp() override {
        before = std::filesystem::current_path();
        dir = std::filesystem::temp_directory_path() / ("vexal-path-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(dir / "Nodes" / "Node7");
        for (int i = 0; i < 300; ++i) std::ofstream(dir / ("filler-with-a-long-name-" + std::to_string(i) + ".dat"));
        std::ofstream(dir / "door.sys");
        std::ofstream(dir / "Nodes" / "Node7" / "DORINFO1.DEF");
        std::filesystem::current_path(dir);
    }
    void TearDown() override {
        std::filesystem::current_path(before);
        std::filesystem::remove_all(dir);
    }
};

TEST_F(HostPaths, ANameIsMatchedWithoutRegardToCaseInEveryPartAndKeptAsWrittenWhenNothingMatches) {
    const struct {
        const char* dos;
        std::string host;
    } cases[] = {
        {"DOOR.SYS", "door.sys"},
        {"door.sys", "door.sys"},
        {"FILLER-WITH-A-LONG-NAME-299.DAT", "filler-with-a-long-name-299.dat"},  // past the first read
        {"NODES\\NODE7\\dorinfo1.def", "Nodes/Node7/DORINFO1.DEF"},
        {"nodes/node7/NEW.LOG", "Nodes/Node7/NEW.LOG"},
        {"VEXAL.SAV", "VEXAL.SAV"},
        {"MISSING\\DOOR.SYS", "MISSING/DOOR.SYS"},
    };
    for (const auto& c : cases) EXPECT_EQ(dos::HostPath(c.dos), c.host) << c.dos;
    const std::string absolute = (dir / "NODES" / "node7" / "dorinfo1.def").string();
    EXPECT_EQ(dos::HostPath(absolute), (dir / "Nodes" / "Node7" / "DORINFO1.DEF").string());
}

}  // namespace
