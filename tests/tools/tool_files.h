// What the sysop tools' tests share: a scratch directory, whole-file reads and writes, and a
// tool's command run in process with its output caught.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace tooltest {

namespace fs = std::filesystem;

struct TempDir {
    fs::path Path;
    TempDir() {
        std::random_device rd;
        Path = fs::temp_directory_path() / ("vexal-tool-test-" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(Path);
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(Path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
};

inline std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void Spit(const fs::path& p, const std::string& s) {
    std::ofstream o(p, std::ios::binary);
    o << s;
}

struct Result {
    int Status;
    std::string Out;
    std::string Err;
};

template <typename Tool>
Result Run(Tool tool, const std::vector<std::string>& args) {
    std::ostringstream out, err;
    int status = tool(args, out, err);
    return {status, out.str(), err.str()};
}

}  // namespace tooltest
