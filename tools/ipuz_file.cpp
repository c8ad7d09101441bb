#include "ipuz_file.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <tuple>
#include <utility>
#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;

constexpr int LargestGrid = 100;  // larger dimensions are not a crossword anyone solves by hand

std::string_view Unwrap(std::string_view s) {
    if (s.substr(0, 3) == "\xEF\xBB\xBF") s.remove_prefix(3);  // a byte-order mark
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    // Early ipuz files were JavaScript: ipuz({...})
    if (s.substr(0, 5) == "ipuz(" && !s.empty() && s.back() == ')') s = s.substr(5, s.size() - 6);
    return s;
}

// ipuz texts may hold HTML markup (<i>, <b>, <br/>) and entities: the game shows plain text.
std::string PlainText(const std::string& html) {
    static const std::map<std::string, std::string, std::less<>> Entities = {
        {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}, {"nbsp", " "}};
    std::string out;
    for (std::size_t i = 0; i < html.size(); ++i) {
        char c = html[i];
        if (c == '<') {
            std::size_t end = html.find('>', i);
            if (end != std::string::npos) {
                std::string tag = html.substr(i + 1, end - i - 1);
                if (tag.rfind("br", 0) == 0) out += ' ';
                i = end;
                continue;
            }
        } else if (c == '&') {
            std::size_t end = html.find(';', i);
            if (end != std::string::npos && end - i <= 10) {
                std::string name = html.substr(i + 1, end - i - 1);
                auto known = Entities.find(name);
                if (known != Entities.end()) {
                    out += known->second;
                    i = end;
                    continue;
                }
                if (name.size() > 1 && name[0] == '#') {
                    bool hex = name[1] == 'x' || name[1] == 'X';
                    std::string digits = name.substr(hex ? 2 : 1);
                    if (!digits.empty() && digits.find_first_not_of(hex ? "0123456789abcdefABCDEF" : "0123456789") ==
                                               std::string::npos) {
                        unsigned long cp = digits.size() > 7 ? 0 : std::stoul(digits, nullptr, hex ? 16 : 10);
                        AppendUtf8(out, cp == 0 || cp > 0x10FFFF ? U'?' : static_cast<char32_t>(cp));
                        i = end;
                        continue;
                    }
                }
            }
        }
        out += c;
    }
    return out;
}

std::string EscapeHtml(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else out += c;
    }
    return out;
}

std::string TextOf(const json& v) {
    if (v.is_string()) return PlainText(v.get<std::string>());
    if (v.is_number_integer()) return std::to_string(v.get<long long>());
    return {};
}

// A cell of the puzzle grid: a number, a label, the block or the empty mark, null for no cell,
// or an object holding one of those as "cell".
std::string CellValue(const json& cell) {
    const json& v = cell.is_object() && cell.contains("cell") ? cell["cell"] : cell;
    if (v.is_null()) return {};
    return v.is_string() ? v.get<std::string>() : TextOf(v);
}

// A cell of the solution: its letters, or an object holding them as "value".
std::string SolutionValue(const json& cell) {
    const json& v = cell.is_object() && cell.contains("value") ? cell["value"] : cell;
    return v.is_string() ? v.get<std::string>() : std::string();
}

std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

std::optional<ForeignPuzzle> Read(const json& j, Diagnostics& notes) {
    auto refuse = [&](const std::string& why) {
        notes.push_back({true, 0, why});
        return std::nullopt;
    };
    if (!j.is_object()) return refuse("not an ipuz puzzle (the JSON is not an object)");
    bool crossword = false;
    if (j.contains("kind") && j["kind"].is_array()) {
        for (const json& k : j["kind"]) crossword = crossword || (k.is_string() && k.get<std::string>().find("crossword") != std::string::npos);
    }
    if (!crossword) return refuse("not an ipuz crossword (its kind names no crossword)");
    const json* dims = j.contains("dimensions") ? &j["dimensions"] : nullptr;
    if (!dims || !dims->is_object() || !dims->contains("width") || !dims->contains("height") ||
        !(*dims)["width"].is_number_integer() || !(*dims)["height"].is_number_integer()) {
        return refuse("the puzzle has no dimensions");
    }
    long long width = (*dims)["width"].get<long long>();
    long long height = (*dims)["height"].get<long long>();
    if (width < 1 || height < 1 || width > LargestGrid || height > LargestGrid) {
        return refuse("the dimensions " + std::to_string(width) + " by " + std::to_string(height) + " are not a grid");
    }
    std::string block = j.contains("block") ? CellValue(j["block"]) : "#";
    std::string empty = j.contains("empty") ? CellValue(j["empty"]) : "0";

    auto grid = [&](const char* name) -> const json* {
        if (!j.contains(name)) return nullptr;
        const json& g = j[name];
        bool fits = g.is_array() && g.size() == static_cast<std::size_t>(height) &&
                    std::all_of(g.begin(), g.end(), [&](const json& row) {
                        return row.is_array() && row.size() == static_cast<std::size_t>(width);
                    });
        return fits ? &g : nullptr;
    };
    const json* puzzle = grid("puzzle");
    const json* solution = grid("solution");
    if (j.contains("puzzle") && !puzzle) return refuse("the puzzle grid does not have the size its dimensions give");
    if (!solution) {
        return refuse(j.contains("solution") ? "the solution does not have the size its dimensions give"
                                             : "the file holds no solution, and the game needs the answers");
    }

    ForeignPuzzle f;
    f.Width = static_cast<int>(width);
    f.Height = static_cast<int>(height);
    std::map<std::string, std::pair<int, int>> labelled;
    for (int r = 0; r < f.Height; ++r) {
        for (int c = 0; c < f.Width; ++c) {
            const json& s = (*solution)[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
            bool isBlock = s.is_null() || SolutionValue(s) == block;
            std::string label;
            if (puzzle) {
                const json& p = (*puzzle)[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
                label = CellValue(p);
                isBlock = isBlock || p.is_null() || label == block;
                if (!isBlock && !label.empty() && label != empty) labelled.try_emplace(label, r, c);
            }
            std::string letters = isBlock ? std::string() : Upper(SolutionValue(s));
            if (!isBlock && letters.empty()) {
                return refuse("cell " + std::to_string(r + 1) + "," + std::to_string(c + 1) + " has no solution");
            }
            f.Cells.push_back(letters);
        }
    }
    std::vector<ForeignClue> words = NumberedWords(f);

    if (!j.contains("clues") || !j["clues"].is_object()) return refuse("the puzzle has no clues");
    for (const auto& [key, list] : j["clues"].items()) {
        std::string direction = Upper(key.substr(0, key.find(':')));
        if (direction != "ACROSS" && direction != "DOWN") {
            return refuse("clues " + key + ": the game has across and down clues only");
        }
        if (!list.is_array()) return refuse("clues " + key + " are not a list");
        for (const json& item : list) {
            ForeignClue clue;
            clue.Across = direction == "ACROSS";
            json number;
            const json* cells = nullptr;
            if (item.is_array() && item.size() >= 2) {
                number = item[0];
                clue.Text = TextOf(item[1]);
            } else if (item.is_object()) {
                if (item.contains("number")) number = item["number"];
                else if (item.contains("label")) number = item["label"];
                if (item.contains("clue")) clue.Text = TextOf(item["clue"]);
                if (item.contains("cells") && item["cells"].is_array() && !item["cells"].empty()) cells = &item["cells"][0];
            } else {
                return refuse("clues " + key + ": a clue without the number of its cell");
            }
            if (number.is_array() && !number.empty()) number = json(number[0]);  // a clue over several words
            std::string name = TextOf(number);
            clue.Number = std::atoi(name.c_str());
            bool placed = false;
            if (cells && cells->is_array() && cells->size() == 2 && (*cells)[0].is_number_integer() &&
                (*cells)[1].is_number_integer()) {
                clue.Column = (*cells)[0].get<int>() - 1;  // ipuz cells are column, row, from 1
                clue.Row = (*cells)[1].get<int>() - 1;
                placed = true;
            } else if (auto at = labelled.find(name); at != labelled.end()) {
                std::tie(clue.Row, clue.Column) = at->second;
                placed = true;
            } else if (!puzzle) {
                auto w = std::find_if(words.begin(), words.end(), [&](const ForeignClue& x) {
                    return x.Across == clue.Across && x.Number == clue.Number;
                });
                if (w != words.end()) {
                    clue.Row = w->Row;
                    clue.Column = w->Column;
                    placed = true;
                }
            }
            if (!placed) return refuse("clue " + name + " " + Upper(key) + ": no cell has that number");
            f.Clues.push_back(clue);
        }
    }
    std::stable_sort(f.Clues.begin(), f.Clues.end(), [](const ForeignClue& a, const ForeignClue& b) {
        return std::tuple(!a.Across, a.Row, a.Column) < std::tuple(!b.Across, b.Row, b.Column);
    });
    for (auto [field, name] : {std::pair{&f.Title, "title"}, {&f.Author, "author"}, {&f.Copyright, "copyright"},
                               {&f.Notes, "notes"}}) {
        if (j.contains(name)) *field = TextOf(j[name]);
    }
    return f;
}

}  // namespace

bool LooksLikeIpuz(const std::string& text) {
    std::string_view s = Unwrap(text);
    return !s.empty() && s.front() == '{';
}

std::optional<ForeignPuzzle> ReadIpuz(const std::string& text, Diagnostics& notes) {
    try {
        return Read(json::parse(Unwrap(text)), notes);
    } catch (const json::exception& e) {
        notes.push_back({true, 0, std::string("not an ipuz puzzle: ") + e.what()});
        return std::nullopt;
    }
}

std::string WriteIpuz(const ForeignPuzzle& f) {
    nlohmann::ordered_json j;
    j["version"] = "http://ipuz.org/v2";
    j["kind"] = {"http://ipuz.org/crossword#1"};
    for (auto [field, name] : {std::pair{&f.Title, "title"}, {&f.Author, "author"}, {&f.Copyright, "copyright"},
                               {&f.Notes, "notes"}}) {
        if (!field->empty()) j[name] = EscapeHtml(*field);
    }
    j["dimensions"] = {{"width", f.Width}, {"height", f.Height}};
    std::map<std::pair<int, int>, int> numbers;
    for (const ForeignClue& c : f.Clues) numbers[{c.Row, c.Column}] = c.Number;
    nlohmann::ordered_json puzzle = nlohmann::ordered_json::array();
    nlohmann::ordered_json solution = nlohmann::ordered_json::array();
    for (int r = 0; r < f.Height; ++r) {
        nlohmann::ordered_json prow = nlohmann::ordered_json::array();
        nlohmann::ordered_json srow = nlohmann::ordered_json::array();
        for (int c = 0; c < f.Width; ++c) {
            if (!f.Open(r, c)) {
                prow.push_back("#");
                srow.push_back("#");
                continue;
            }
            auto n = numbers.find({r, c});
            prow.push_back(n == numbers.end() ? 0 : n->second);
            srow.push_back(f.Cell(r, c));
        }
        puzzle.push_back(prow);
        solution.push_back(srow);
    }
    j["puzzle"] = puzzle;
    j["solution"] = solution;
    nlohmann::ordered_json across = nlohmann::ordered_json::array();
    nlohmann::ordered_json down = nlohmann::ordered_json::array();
    for (const ForeignClue& c : f.Clues) (c.Across ? across : down).push_back({c.Number, EscapeHtml(c.Text)});
    j["clues"] = {{"Across", across}, {"Down", down}};
    return j.dump(1) + "\n";
}
