#include "foreign_puzzle.h"

#include <algorithm>
#include <array>
#include <map>
#include <tuple>
#include <utility>

#include "game/game_state.h"
#include "game/puzzle_records.h"
#include "platform/dos/cp437.h"

namespace {

constexpr std::size_t ClueTextField = decltype(ClueRecord::ClueText)::Capacity;
// Keys a caller can press for a clue: not 1 to 4, which are the play screen's commands.
constexpr std::string_view ImportLabels = "abcdefghijklmnopqrstuvwxyz567890";

std::string CellName(int r, int c) { return std::to_string(r + 1) + "," + std::to_string(c + 1); }

std::string ClueName(const ForeignClue& c) {
    return "clue " + std::to_string(c.Number) + (c.Across ? " across" : " down");
}

// Decodes UTF-8; a malformed sequence gives U+FFFD.
std::vector<char32_t> CodePoints(const std::string& s) {
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < s.size();) {
        auto b = static_cast<unsigned char>(s[i]);
        int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
        char32_t cp = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
        bool ok = extra >= 0 && i + static_cast<std::size_t>(extra) < s.size();
        for (int k = 1; ok && k <= extra; ++k) {
            auto n = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
            ok = (n & 0xC0) == 0x80;
            cp = (cp << 6) | (n & 0x3F);
        }
        if (!ok) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

}  // namespace

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

namespace {

// Typographic characters that crossword programs like and neither the PC nor ISO 8859-1 has:
// their plain forms lose nothing a caller would miss. Line breaks and tabs become spaces.
std::string_view PlainForm(char32_t cp) {
    switch (cp) {
        case 0x2018: case 0x2019: case 0x201A: case 0x2032: return "'";
        case 0x201C: case 0x201D: case 0x201E: case 0x2033: return "\"";
        case 0x2010: case 0x2011: case 0x2012: case 0x2013: case 0x2014: case 0x2212: return "-";
        case 0x2026: return "...";
        case 0x00A0: case '\t': case '\n': case '\r': return " ";
        default: return {};
    }
}

}  // namespace

std::string Cp437ToUtf8(const std::string& text) {
    std::string out;
    cp437::AppendUtf8(out, text);
    return out;
}

std::string Utf8ToCp437(const std::string& text, bool& lost) {
    std::string out;
    for (char32_t cp : CodePoints(text)) {
        std::string_view plain = PlainForm(cp);
        std::uint8_t byte = 0;
        if (!plain.empty()) {
            out += plain;
        } else if (cp == 0xA9) {
            out += "(c)";  // the PC has no copyright sign
        } else if (cp >= 0x20 && cp < 0x7F) {
            out += static_cast<char>(cp);
        } else if (cp >= 0x80 && cp437::FromUnicode(cp, byte)) {
            out += static_cast<char>(byte);
        } else {
            out += '?';
            lost = true;
        }
    }
    return out;
}

std::string Latin1ToUtf8(const std::string& text) {
    std::string out;
    for (char c : text) AppendUtf8(out, static_cast<unsigned char>(c));
    return out;
}

std::string Utf8ToLatin1(const std::string& text, bool& lost) {
    std::string out;
    for (char32_t cp : CodePoints(text)) {
        std::string_view plain = PlainForm(cp);
        if (!plain.empty()) {
            out += plain;
        } else if ((cp >= 0x20 && cp < 0x7F) || (cp >= 0xA0 && cp <= 0xFF)) {
            out += static_cast<char>(cp);
        } else {
            out += '?';
            lost = true;
        }
    }
    return out;
}

std::vector<ForeignClue> NumberedWords(const ForeignPuzzle& f) {
    std::vector<ForeignClue> words;
    int number = 0;
    for (int r = 0; r < f.Height; ++r) {
        for (int c = 0; c < f.Width; ++c) {
            if (!f.Open(r, c)) continue;
            bool across = !f.Open(r, c - 1) && f.Open(r, c + 1);
            bool down = !f.Open(r - 1, c) && f.Open(r + 1, c);
            if (!across && !down) continue;
            ++number;
            if (across) words.push_back({true, r, c, number, {}});
            if (down) words.push_back({false, r, c, number, {}});
        }
    }
    return words;
}

std::string WordAt(const ForeignPuzzle& f, const ForeignClue& clue) {
    std::string word;
    for (int r = clue.Row, c = clue.Column; f.Open(r, c); clue.Across ? ++c : ++r) word += f.Cell(r, c);
    return word;
}

PuzzleSource ImportPuzzle(const ForeignPuzzle& f, Diagnostics& notes) {
    PuzzleSource p;
    p.Cells.fill(SourceBlock);
    if (f.Width < 1 || f.Height < 1 || f.Width > 9 || f.Height > 9) {
        notes.push_back({true, 0,
                         "the grid is " + std::to_string(f.Width) + " by " + std::to_string(f.Height) +
                             " cells; the game's board holds at most 9 by 9"});
        return p;
    }
    bool refused = false;
    for (int r = 0; r < f.Height; ++r) {
        for (int c = 0; c < f.Width; ++c) {
            const std::string& cell = f.Cell(r, c);
            if (cell.empty()) continue;
            char ch = cell[0];
            if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
            if (cell.size() > 1) {
                notes.push_back({true, 0,
                                 "cell " + CellName(r, c) + " holds the rebus '" + cell +
                                     "'; a cell of the game holds one letter"});
                refused = true;
            } else if (ch < 'A' || ch > 'Z') {
                notes.push_back({true, 0,
                                 "cell " + CellName(r, c) + " holds '" + cell +
                                     "'; the game's answers are letters A to Z"});
                refused = true;
            } else {
                p.Cells[static_cast<std::size_t>(r * 9 + c)] = ch;
            }
        }
    }
    if (f.Clues.size() > ClueTableSize) {
        notes.push_back({true, 0,
                         "the puzzle has " + std::to_string(f.Clues.size()) + " clues; the game holds at most " +
                             std::to_string(ClueTableSize)});
        refused = true;
    }
    if (refused) return p;

    std::vector<ForeignClue> clues = f.Clues;
    std::stable_sort(clues.begin(), clues.end(), [](const ForeignClue& a, const ForeignClue& b) {
        return std::tuple(!a.Across, a.Row, a.Column) < std::tuple(!b.Across, b.Row, b.Column);
    });
    std::map<std::pair<int, int>, char> labels;  // start cell in reading order
    for (const ForeignClue& c : clues) labels.try_emplace({c.Row, c.Column}, 0);
    if (labels.size() > ImportLabels.size()) {
        notes.push_back({true, 0,
                         "the clues start in " + std::to_string(labels.size()) + " cells; the game has keys for " +
                             std::to_string(ImportLabels.size())});
        return p;
    }
    std::size_t next = 0;
    for (auto& [cell, label] : labels) label = ImportLabels[next++];

    for (const ForeignClue& c : clues) {
        std::string what = ClueName(c);
        if (!f.Open(c.Row, c.Column)) {
            notes.push_back({true, 0, what + " starts on a block or outside the grid"});
            continue;
        }
        bool lost = false;
        std::string text = Utf8ToCp437(c.Text, lost);
        std::size_t first = text.find_first_not_of(' ');
        text = first == std::string::npos ? "" : text.substr(first, text.find_last_not_of(' ') - first + 1);
        if (lost) notes.push_back({false, 0, what + ": characters the PC cannot show are written as '?'"});
        if (text.empty()) {
            notes.push_back({true, 0, what + " has no text"});
        } else if (text.size() > ClueTextField) {
            notes.push_back({true, 0,
                             what + " has " + std::to_string(text.size()) + " characters; the game's clue field holds " +
                                 std::to_string(ClueTextField)});
        }
        SourceClue s;
        s.Across = c.Across;
        s.Row = c.Row + 1;
        s.Column = c.Column + 1;
        s.Label = std::string(1, labels[{c.Row, c.Column}]);
        s.Answer = WordAt(f, c);
        s.ClueText = text;
        p.Clues.push_back(std::move(s));
    }
    return p;
}

ForeignPuzzle ExportPuzzle(const PuzzleSource& p, const std::string& title, Diagnostics& notes) {
    // The solution: the grid's letters, and the answers' letters where the grid has none.
    std::array<char, 81> letters = p.Cells;
    for (const SourceClue& c : p.Clues) {
        for (std::size_t i = 0; i < c.Answer.size(); ++i) {
            int r = c.Row - 1 + (c.Across ? 0 : static_cast<int>(i));
            int col = c.Column - 1 + (c.Across ? static_cast<int>(i) : 0);
            if (r < 0 || r > 8 || col < 0 || col > 8) break;
            char& cell = letters[static_cast<std::size_t>(r * 9 + col)];
            if (cell == SourceOpen) cell = c.Answer[i];
        }
    }
    ForeignPuzzle f;
    f.Title = title;
    for (int i = 0; i < 81; ++i) {
        if (p.Cells[static_cast<std::size_t>(i)] == SourceBlock) continue;
        f.Height = std::max(f.Height, i / 9 + 1);
        f.Width = std::max(f.Width, i % 9 + 1);
    }
    for (int r = 0; r < f.Height; ++r) {
        for (int c = 0; c < f.Width; ++c) {
            char ch = letters[static_cast<std::size_t>(r * 9 + c)];
            if (ch == SourceOpen) {
                notes.push_back({true, 0, "open cell " + CellName(r, c) + " has no letter"});
                ch = '?';
            }
            f.Cells.push_back(ch == SourceBlock ? std::string() : std::string(1, ch));
        }
    }

    std::vector<ForeignClue> words = NumberedWords(f);
    std::vector<bool> given(words.size(), false);
    for (const SourceClue& c : p.Clues) {
        std::string what = "clue '" + c.Label + "' " + (c.Across ? "across" : "down") + " (" + c.Answer + ")";
        auto word = std::find_if(words.begin(), words.end(), [&](const ForeignClue& w) {
            return w.Across == c.Across && w.Row == c.Row - 1 && w.Column == c.Column - 1;
        });
        if (word == words.end() || WordAt(f, *word) != c.Answer) {
            notes.push_back({true, c.Line,
                             what + " does not fill a run of two or more open cells; other programs take "
                                    "the words from the grid"});
            continue;
        }
        std::size_t k = static_cast<std::size_t>(word - words.begin());
        if (given[k]) {
            notes.push_back({true, c.Line, what + ": another clue already starts there"});
            continue;
        }
        given[k] = true;
        word->Text = Cp437ToUtf8(c.ClueText);
    }
    for (std::size_t k = 0; k < words.size(); ++k) {
        if (!given[k]) {
            notes.push_back({true, 0,
                             std::string("the ") + (words[k].Across ? "across" : "down") + " run from " +
                                 CellName(words[k].Row, words[k].Column) +
                                 " has no clue; other programs expect one for every word"});
        }
    }
    std::stable_partition(words.begin(), words.end(), [](const ForeignClue& w) { return w.Across; });
    f.Clues = std::move(words);
    return f;
}
