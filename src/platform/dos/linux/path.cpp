#include "platform/dos/path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>

#include <vector>

#include "platform/dos/linux/dir_names.h"

namespace dos {
namespace {

bool Exists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

// The entry of dir whose name matches part without regard to case; part itself when none does.
std::string MatchInDirectory(const std::string& dir, const std::string& part) {
    std::string found = part;
    ForEachName(dir.empty() ? "." : dir.c_str(), [&](const char* name) {
        if (!SameIgnoringCase(name, part)) return false;
        found = name;
        return true;
    });
    return found;
}

}  // namespace

std::string HostPath(std::string_view dosName) {
    std::string path(dosName);
    for (char& c : path)
        if (c == '\\') c = '/';
    if (path.empty() || Exists(path)) return path;

    bool absolute = path[0] == '/';
    std::vector<std::string> parts;
    std::size_t start = absolute ? 1 : 0;
    while (start <= path.size()) {
        std::size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        parts.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }

    std::string built = absolute ? "/" : "";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::string& part = parts[i];
        std::string next = part;
        if (!part.empty() && part != "." && part != "..") {
            std::string candidate = built + part;
            if (!Exists(candidate)) next = MatchInDirectory(built, part);
        }
        built += next;
        if (i + 1 < parts.size()) built += '/';
    }
    return built;
}

std::string FullHostPath(std::string_view dosName) { return AbsoluteHostPath(HostPath(dosName)); }

std::string AbsoluteHostPath(const std::string& path) {
    if (path.empty() || path[0] == '/') return path;
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd) == nullptr) return path;
    return std::string(cwd) + "/" + path;
}

}  // namespace dos
