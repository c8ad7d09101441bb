#include "puz_file.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view Signature("ACROSS&DOWN\0", 12);
constexpr std::size_t SignatureAt = 0x02;
constexpr std::size_t HeaderSize = 0x34;
constexpr std::size_t FileSumAt = 0x00;
constexpr std::size_t HeaderSumAt = 0x0E;
constexpr std::size_t MaskedSumsAt = 0x10;
constexpr std::size_t VersionAt = 0x18;
constexpr std::size_t SizeAt = 0x2C;  // width, height, clue count, puzzle type, scramble state
constexpr std::size_t HeaderSummed = 8;
constexpr std::uint16_t Scrambled = 0x0004;
constexpr std::uint16_t NoSolution = 0x0002;
constexpr char Block = '.';
constexpr char DiagramlessBlock = ':';
constexpr char EmptyCell = '-';
constexpr std::string_view Mask = "ICHEATED";

std::uint16_t Sum(const std::uint8_t* p, std::size_t n, std::uint16_t sum) {
    for (std::size_t i = 0; i < n; ++i) {
        sum = static_cast<std::uint16_t>((sum & 1) ? (sum >> 1) | 0x8000 : sum >> 1);
        sum = static_cast<std::uint16_t>(sum + p[i]);
    }
    return sum;
}

std::uint16_t Sum(const std::string& s, bool withNul, std::uint16_t sum) {
    sum = Sum(reinterpret_cast<const std::uint8_t*>(s.data()), s.size(), sum);
    if (withNul) sum = Sum(reinterpret_cast<const std::uint8_t*>(""), 1, sum);
    return sum;
}

std::uint16_t Word(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

void PutWord(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<std::uint8_t>(v & 0xFF);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

// The texts exactly as stored (without their NULs).
struct Texts {
    std::string Title, Author, Copyright, Notes;
    std::vector<std::string> Clues;
};

// The checksum over the texts: title, author and copyright with their NULs when not empty, the
// clues without, the notes (from version 1.3 on) with it when not empty.
std::uint16_t TextSum(const Texts& t, bool withNotes, std::uint16_t sum) {
    for (const std::string* s : {&t.Title, &t.Author, &t.Copyright}) {
        if (!s->empty()) sum = Sum(*s, true, sum);
    }
    for (const std::string& c : t.Clues) sum = Sum(c, false, sum);
    if (withNotes && !t.Notes.empty()) sum = Sum(t.Notes, true, sum);
    return sum;
}

struct Sums {
    std::uint16_t Header, Solution, State, Text, File;
    std::array<std::uint8_t, 8> Masked;
};

Sums Checksums(const std::uint8_t* header, const std::uint8_t* solution, const std::uint8_t* state,
               std::size_t cells, const Texts& t, bool withNotes) {
    Sums s{};
    s.Header = Sum(header + SizeAt, HeaderSummed, 0);
    s.Solution = Sum(solution, cells, 0);
    s.State = Sum(state, cells, 0);
    s.Text = TextSum(t, withNotes, 0);
    s.File = TextSum(t, withNotes, Sum(state, cells, Sum(solution, cells, s.Header)));
    std::array<std::uint16_t, 4> parts{s.Header, s.Solution, s.State, s.Text};
    for (std::size_t i = 0; i < 4; ++i) {
        s.Masked[i] = static_cast<std::uint8_t>(Mask[i] ^ (parts[i] & 0xFF));
        s.Masked[i + 4] = static_cast<std::uint8_t>(Mask[i + 4] ^ (parts[i] >> 8));
    }
    return s;
}

std::size_t FindSignature(const std::vector<std::uint8_t>& b) {
    auto at = std::search(b.begin(), b.end(), Signature.begin(), Signature.end());
    return at == b.end() ? std::string::npos : static_cast<std::size_t>(at - b.begin());
}

}  // namespace

bool LooksLikePuz(const std::vector<std::uint8_t>& bytes) {
    std::size_t at = FindSignature(bytes);
    return at != std::string::npos && at >= SignatureAt;
}

std::optional<ForeignPuzzle> ReadPuz(const std::vector<std::uint8_t>& all, Diagnostics& notes) {
    auto refuse = [&](const std::string& why) {
        notes.push_back({true, 0, why});
        return std::nullopt;
    };
    // Some programs put bytes of their own in front of the puzzle: it starts two bytes before
    // its signature.
    std::size_t signature = FindSignature(all);
    if (signature == std::string::npos || signature < SignatureAt) {
        return refuse("not an Across Lite puzzle (no ACROSS&DOWN signature)");
    }
    const std::vector<std::uint8_t> b(all.begin() + static_cast<std::ptrdiff_t>(signature - SignatureAt), all.end());
    if (b.size() < HeaderSize) return refuse("the file ends inside its header");

    ForeignPuzzle f;
    f.Width = b[SizeAt];
    f.Height = b[SizeAt + 1];
    std::uint16_t clueCount = Word(b, SizeAt + 2);
    std::uint16_t scramble = Word(b, SizeAt + 6);
    std::size_t cells = static_cast<std::size_t>(f.Width) * static_cast<std::size_t>(f.Height);
    std::string version(reinterpret_cast<const char*>(&b[VersionAt]), 3);
    bool utf8 = version >= "2.0";
    bool notesSummed = version >= "1.3";

    if (scramble & Scrambled) {
        return refuse("the solution is scrambled with a key; unscramble it in the program it came from, "
                      "save it, and import that file");
    }
    if (scramble & NoSolution) return refuse("the file holds no solution, and the game needs the answers");
    if (b.size() < HeaderSize + 2 * cells) return refuse("the file ends inside its grids");

    std::size_t at = HeaderSize + 2 * cells;
    bool cut = false;
    auto text = [&]() {
        std::string s;
        while (at < b.size() && b[at] != 0) s += static_cast<char>(b[at++]);
        if (at >= b.size()) cut = true;
        ++at;
        return s;
    };
    Texts t;
    t.Title = text();
    t.Author = text();
    t.Copyright = text();
    for (std::uint16_t k = 0; k < clueCount && !cut; ++k) t.Clues.push_back(text());
    if (cut) return refuse("the file ends inside its texts");
    t.Notes = at < b.size() ? text() : std::string();  // older files may stop after the clues
    if (cut) t.Notes.clear();

    Sums sums = Checksums(b.data(), &b[HeaderSize], &b[HeaderSize + cells], cells, t, notesSummed);
    if (Word(b, HeaderSumAt) != sums.Header) return refuse("the header checksum does not match: the file is damaged");
    if (Word(b, FileSumAt) != sums.File) return refuse("the file checksum does not match: the file is damaged");
    if (!std::equal(sums.Masked.begin(), sums.Masked.end(), b.begin() + MaskedSumsAt)) {
        return refuse("the masked checksums do not match: the file is damaged");
    }

    // Extra sections: a name, the length and checksum of the data, the data and a NUL.
    std::vector<std::uint8_t> rebus;
    std::string rebusTable;  // " 1:HEART; 2:SPADE;": the texts of GRBS values 2, 3...
    while (at + 8 <= b.size()) {
        std::string name(reinterpret_cast<const char*>(&b[at]), 4);
        std::size_t length = Word(b, at + 4);
        std::uint16_t sum = Word(b, at + 6);
        if (at + 8 + length > b.size()) return refuse("the " + name + " section runs past the end of the file");
        if (Sum(&b[at + 8], length, 0) != sum) {
            return refuse("the checksum of the " + name + " section does not match: the file is damaged");
        }
        if (name == "GRBS") rebus.assign(b.begin() + static_cast<std::ptrdiff_t>(at + 8),
                                         b.begin() + static_cast<std::ptrdiff_t>(at + 8 + length));
        if (name == "RTBL") rebusTable.assign(reinterpret_cast<const char*>(&b[at + 8]), length);
        at += 8 + length + 1;
    }

    for (std::size_t i = 0; i < cells; ++i) {
        char ch = static_cast<char>(b[HeaderSize + i]);
        if (ch == Block || ch == DiagramlessBlock) {
            f.Cells.emplace_back();
        } else {
            f.Cells.push_back(Latin1ToUtf8(std::string(1, ch)));
        }
        if (i < rebus.size() && rebus[i] != 0 && !f.Cells.back().empty()) {
            // ImportPuzzle refuses a cell of more than one letter as a rebus.
            std::string key = std::to_string(rebus[i] - 1) + ":";
            std::size_t k = rebusTable.find(key);
            while (k != std::string::npos && k > 0 && rebusTable[k - 1] != ' ' && rebusTable[k - 1] != ';') {
                k = rebusTable.find(key, k + 1);
            }
            std::string word = k == std::string::npos ? "" : rebusTable.substr(k + key.size());
            word = word.substr(0, word.find(';'));
            f.Cells.back() = word.size() > 1 ? Latin1ToUtf8(word) : f.Cells.back() + "...";
        }
    }
    auto decode = [&](const std::string& s) { return utf8 ? s : Latin1ToUtf8(s); };
    f.Title = decode(t.Title);
    f.Author = decode(t.Author);
    f.Copyright = decode(t.Copyright);
    f.Notes = decode(t.Notes);
    std::vector<ForeignClue> words = NumberedWords(f);
    if (words.size() != t.Clues.size()) {
        return refuse("the file has " + std::to_string(t.Clues.size()) + " clues, but its grid has " +
                      std::to_string(words.size()) + " words");
    }
    for (std::size_t k = 0; k < words.size(); ++k) words[k].Text = decode(t.Clues[k]);
    std::stable_partition(words.begin(), words.end(), [](const ForeignClue& w) { return w.Across; });
    f.Clues = std::move(words);
    return f;
}

std::vector<std::uint8_t> WritePuz(const ForeignPuzzle& f, Diagnostics& notes) {
    std::size_t cells = f.Cells.size();
    std::vector<std::uint8_t> b(HeaderSize, 0);
    std::copy(Signature.begin(), Signature.end(), b.begin() + SignatureAt);
    std::copy_n("1.3", 4, b.begin() + VersionAt);
    b[SizeAt] = static_cast<std::uint8_t>(f.Width);
    b[SizeAt + 1] = static_cast<std::uint8_t>(f.Height);
    std::vector<ForeignClue> words = NumberedWords(f);
    PutWord(b, SizeAt + 2, static_cast<std::uint16_t>(words.size()));
    PutWord(b, SizeAt + 4, 1);  // an ordinary puzzle

    for (const std::string& cell : f.Cells) b.push_back(cell.empty() ? Block : static_cast<std::uint8_t>(cell[0]));
    for (const std::string& cell : f.Cells) b.push_back(cell.empty() ? Block : EmptyCell);

    bool lost = false;
    Texts t;
    t.Title = Utf8ToLatin1(f.Title, lost);
    t.Author = Utf8ToLatin1(f.Author, lost);
    t.Copyright = Utf8ToLatin1(f.Copyright, lost);
    t.Notes = Utf8ToLatin1(f.Notes, lost);
    for (const ForeignClue& w : words) {
        auto clue = std::find_if(f.Clues.begin(), f.Clues.end(), [&](const ForeignClue& c) {
            return c.Across == w.Across && c.Row == w.Row && c.Column == w.Column;
        });
        if (clue == f.Clues.end()) {
            notes.push_back({true, 0, "word " + std::to_string(w.Number) + (w.Across ? " across" : " down") + " has no clue"});
            t.Clues.emplace_back();
        } else {
            t.Clues.push_back(Utf8ToLatin1(clue->Text, lost));
        }
    }
    if (lost) notes.push_back({false, 0, "characters that ISO 8859-1 lacks are written as '?'"});
    for (const std::string* s : {&t.Title, &t.Author, &t.Copyright}) {
        b.insert(b.end(), s->begin(), s->end());
        b.push_back(0);
    }
    for (const std::string& c : t.Clues) {
        b.insert(b.end(), c.begin(), c.end());
        b.push_back(0);
    }
    b.insert(b.end(), t.Notes.begin(), t.Notes.end());
    b.push_back(0);

    Sums sums = Checksums(b.data(), &b[HeaderSize], &b[HeaderSize + cells], cells, t, true);
    PutWord(b, FileSumAt, sums.File);
    PutWord(b, HeaderSumAt, sums.Header);
    std::copy(sums.Masked.begin(), sums.Masked.end(), b.begin() + MaskedSumsAt);
    return b;
}
