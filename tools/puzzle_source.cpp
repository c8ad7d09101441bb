#include "puzzle_source.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// Takes the next blank-separated word off the front of s.
std::string_view NextWord(std::string_view& s) {
    s = Trim(s);
    std::size_t end = 0;
    while (end < s.size() && !IsBlank(s[end])) ++end;
    std::string_view word = s.substr(0, end);
    s.remove_prefix(end);
    return word;
}

std::string Upper(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return r;
}

bool ParseNumber(std::string_view s, int& value) {
    if (s.empty() || s.size() > 4) return false;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    return ec == std::errc() && end == s.data() + s.size();
}

bool ParseDirection(std::string_view word, bool& across) {
    std::string w = Upper(word);
    if (w == "ACROSS" || w == "A") {
        across = true;
        return true;
    }
    if (w == "DOWN" || w == "D") {
        across = false;
        return true;
    }
    return false;
}

void ParseGridLine(std::string_view line, int lineNumber, int row, PuzzleSource& p,
                   Diagnostics& out) {
    p.GridLines[row] = lineNumber;
    std::string where = "grid row " + std::to_string(row + 1);
    if (line.size() != 9) {
        out.push_back({true, lineNumber,
                       where + " has " + std::to_string(line.size()) + " cells; it needs 9"});
    }
    bool badCell = false;
    for (std::size_t c = 0; c < 9; ++c) {
        char ch = c < line.size() ? line[c] : SourceBlock;
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
        if (ch != SourceBlock && ch != SourceOpen && !(ch >= 'A' && ch <= 'Z')) {
            if (!badCell) {  // one message a row is enough
                out.push_back({true, lineNumber,
                               where + ", column " + std::to_string(c + 1) + ": '" +
                                   std::string(1, ch) + "' is not a letter, '.' or '*'"});
            }
            badCell = true;
            ch = SourceOpen;
        }
        p.Cells[row * 9 + c] = ch;
    }
}

void ParseClueLine(std::string_view line, int lineNumber, PuzzleSource& p, Diagnostics& out) {
    SourceClue clue;
    clue.Line = lineNumber;
    std::string_view rest = line;
    std::string_view label = NextWord(rest);
    std::string_view direction = NextWord(rest);
    std::string_view cell = NextWord(rest);
    std::string_view answer = NextWord(rest);
    clue.Label = label;
    clue.Answer = Upper(answer);
    clue.ClueText = Trim(rest);

    if (answer.empty()) {
        out.push_back(
            {true, lineNumber,
             "a clue line needs a label, a direction, a start cell, an answer and the clue text"});
        return;
    }
    if (!ParseDirection(direction, clue.Across)) {
        out.push_back({true, lineNumber,
                       "direction '" + std::string(direction) + "' is not across, down, a or d"});
        return;
    }
    std::size_t comma = cell.find(',');
    if (comma == std::string_view::npos || !ParseNumber(cell.substr(0, comma), clue.Row) ||
        !ParseNumber(cell.substr(comma + 1), clue.Column)) {
        out.push_back(
            {true, lineNumber,
             "start cell '" + std::string(cell) + "' is not written row,column (like 3,5)"});
        return;
    }
    p.Clues.push_back(std::move(clue));
}

}  // namespace

bool HasErrors(const Diagnostics& diagnostics) {
    return std::any_of(diagnostics.begin(), diagnostics.end(),
                       [](const Diagnostic& d) { return d.Error; });
}

PuzzleSource ParseSource(std::string_view text, Diagnostics& out) {
    PuzzleSource p;
    p.Cells.fill(SourceBlock);
    int row = 0;
    int lineNumber = 0;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view raw = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++lineNumber;
        std::string_view line = Trim(raw);
        if (line.empty() || line.front() == SourceComment) continue;
        if (row < 9) {
            ParseGridLine(line, lineNumber, row++, p, out);
        } else {
            ParseClueLine(line, lineNumber, p, out);
        }
    }
    if (row < 9) {
        out.push_back({true, lineNumber,
                       "the grid needs 9 rows; the source ends after " + std::to_string(row)});
    }
    return p;
}

std::string FormatSource(const PuzzleSource& p, const std::vector<std::string>& heading) {
    std::string s;
    for (const std::string& h : heading) s += "# " + h + "\n";
    s += "\n";
    for (int r = 0; r < 9; ++r) {
        s.append(p.Cells.data() + r * 9, 9);
        s += "\n";
    }
    s += "\n";
    for (const SourceClue& c : p.Clues) {
        std::string line = c.Label.empty() ? "?" : c.Label;
        line += c.Across ? "  across  " : "  down    ";
        line += std::to_string(c.Row) + "," + std::to_string(c.Column);
        line.resize(std::max<std::size_t>(line.size() + 2, 16), ' ');
        line += c.Answer.empty() ? "?" : c.Answer;
        line.resize(std::max<std::size_t>(line.size() + 2, 28), ' ');
        line += c.ClueText;
        s += line + "\n";
    }
    return s;
}
