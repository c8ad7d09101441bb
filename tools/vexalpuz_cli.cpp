#include "vexalpuz_cli.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>

#include "puzzle_check.h"
#include "puzzle_files.h"
#include "puzzle_source.h"

namespace fs = std::filesystem;

namespace {

constexpr int FirstPuzzle = 1;
constexpr int LastPuzzle = 50;  // the numbers the game's menu offers

const char* const Usage =
    "usage: vexalpuz compile SOURCE [-o DIR] [-n N]\n"
    "       vexalpuz check SOURCE...\n"
    "       vexalpuz print DIR N\n"
    "       vexalpuz print FILE.ix|FILE.dat\n";

std::optional<std::string> ReadWholeFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return s;
}

bool WriteWholeFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream o(path, std::ios::binary | std::ios::trunc);
    o.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
    o.close();
    return !o.fail();
}

void Report(std::ostream& err, const std::string& name, const Diagnostics& diagnostics) {
    for (const Diagnostic& d : diagnostics) {
        err << name;
        if (d.Line > 0) err << ":" << d.Line;
        err << (d.Error ? ": error: " : ": warning: ") << d.Message << "\n";
    }
}

std::optional<int> ParsePuzzleNumber(const std::string& s) {
    if (s.empty() || s.size() > 3 || s.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    return std::stoi(s);
}

// vexal7.txt is puzzle 7: the digits that end the file name's stem.
std::optional<int> NumberFromName(const fs::path& path) {
    std::string stem = path.stem().string();
    std::size_t digits = stem.find_last_not_of("0123456789") + 1;  // npos + 1 == 0
    return ParsePuzzleNumber(stem.substr(digits));
}

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Puzzle files carried over from a DOS machine are often in capitals (VEXAL7.IX).
std::optional<fs::path> FindInDirectory(const fs::path& dir, const std::string& name) {
    if (fs::exists(dir / name)) return dir / name;
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(dir, ec)) {
        if (Lower(e.path().filename().string()) == name) return e.path();
    }
    return std::nullopt;
}

PuzzleSource LoadSource(const std::string& file, std::ostream& err, bool& ok) {
    std::optional<std::string> text = ReadWholeFile(file);
    if (!text) {
        err << file << ": error: cannot read the file\n";
        ok = false;
        return {};
    }
    Diagnostics d;
    PuzzleSource p = ParseSource(*text, d);
    if (!HasErrors(d)) d = CheckPuzzle(p);
    Report(err, file, d);
    ok = !HasErrors(d);
    return p;
}

int Compile(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::optional<std::string> source;
    fs::path dir = ".";
    std::optional<int> number;
    for (std::size_t i = 1; i < args.size(); ++i) {
        if ((args[i] == "-o" || args[i] == "-n") && i + 1 < args.size()) {
            if (args[i] == "-o") {
                dir = args[++i];
            } else if (!(number = ParsePuzzleNumber(args[++i]))) {
                err << "vexalpuz: '" << args[i] << "' is not a puzzle number\n";
                return 2;
            }
        } else if (!source && !args[i].empty() && args[i][0] != '-') {
            source = args[i];
        } else {
            err << Usage;
            return 2;
        }
    }
    if (!source) {
        err << Usage;
        return 2;
    }
    if (!number) number = NumberFromName(*source);
    if (!number) {
        err << *source << ": error: the file name ends in no number; give it with -n N\n";
        return 1;
    }
    if (*number < FirstPuzzle || *number > LastPuzzle) {
        err << *source << ": error: puzzle " << *number << " cannot be chosen in the game (1 to "
            << LastPuzzle << ")\n";
        return 1;
    }
    bool ok = false;
    PuzzleSource p = LoadSource(*source, err, ok);
    if (!ok) return 1;
    PuzzleFileBytes files = BuildPuzzleFiles(p);
    std::string base = "vexal" + std::to_string(*number);
    for (const auto& [name, bytes] :
         {std::pair{base + ".ix", &files.Grid}, std::pair{base + ".dat", &files.Clues}}) {
        if (!WriteWholeFile(dir / name, *bytes)) {
            err << (dir / name).string() << ": error: cannot write the file\n";
            return 1;
        }
    }
    out << *source << ": puzzle " << *number << ", " << p.Clues.size() << " clues, written to "
        << (dir / base).string() << ".ix and .dat\n";
    return 0;
}

int Check(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.size() < 2) {
        err << Usage;
        return 2;
    }
    int status = 0;
    for (std::size_t i = 1; i < args.size(); ++i) {
        bool ok = false;
        PuzzleSource p = LoadSource(args[i], err, ok);
        if (!ok) {
            status = 1;
            continue;
        }
        std::size_t across = 0;
        for (const SourceClue& c : p.Clues) across += c.Across ? 1 : 0;
        out << args[i] << ": ok, " << p.Clues.size() << " clues (" << across << " across, "
            << p.Clues.size() - across << " down)\n";
    }
    return status;
}

int Print(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::optional<fs::path> gridPath;
    std::optional<fs::path> cluePath;
    std::string base;
    if (args.size() == 3) {
        std::optional<int> n = ParsePuzzleNumber(args[2]);
        if (!n) {
            err << "vexalpuz: '" << args[2] << "' is not a puzzle number\n";
            return 2;
        }
        base = "vexal" + std::to_string(*n);
        gridPath = FindInDirectory(args[1], base + ".ix");
        cluePath = FindInDirectory(args[1], base + ".dat");
        if (!gridPath) err << args[1] << ": error: no " << base << ".ix here\n";
        if (!cluePath) err << args[1] << ": error: no " << base << ".dat here\n";
    } else if (args.size() == 2) {
        fs::path file = args[1];
        std::string ext = Lower(file.extension().string());
        if (ext != ".ix" && ext != ".dat") {
            err << Usage;
            return 2;
        }
        bool capitals = file.extension().string() != ext;
        gridPath = fs::path(file).replace_extension(capitals ? ".IX" : ".ix");
        cluePath = fs::path(file).replace_extension(capitals ? ".DAT" : ".dat");
        base = file.stem().string();
    } else {
        err << Usage;
        return 2;
    }
    if (!gridPath || !cluePath) return 1;

    std::optional<std::string> grid = ReadWholeFile(*gridPath);
    std::optional<std::string> clues = ReadWholeFile(*cluePath);
    if (!grid) err << gridPath->string() << ": error: cannot read the file\n";
    if (!clues) err << cluePath->string() << ": error: cannot read the file\n";
    if (!grid || !clues) return 1;

    Diagnostics notes;
    PuzzleSource p =
        ReadPuzzleFiles(std::vector<std::uint8_t>(grid->begin(), grid->end()),
                        std::vector<std::uint8_t>(clues->begin(), clues->end()), notes);
    Report(err, base, notes);
    if (HasErrors(notes)) return 1;

    std::string text = FormatSource(
        p, {"Vexal puzzle printed from " + gridPath->filename().string() + " and " +
                cluePath->filename().string(),
            "Grid: 9 rows of 9 cells, * a block, a letter an open cell.",
            "Clues: label, across or down, row,column of the first cell, answer, clue text."});
    out << text;

    // What the checker says about the printed text, so that the sysop knows before editing it.
    Diagnostics check;
    PuzzleSource again = ParseSource(text, check);
    if (!HasErrors(check)) check = CheckPuzzle(again);
    Report(err, base + " as printed", check);
    return 0;
}

}  // namespace

int RunVexalpuz(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.empty()) {
        err << Usage;
        return 2;
    }
    if (args[0] == "compile") return Compile(args, out, err);
    if (args[0] == "check") return Check(args, out, err);
    if (args[0] == "print") return Print(args, out, err);
    err << Usage;
    return 2;
}
