// The door test bed with what the game's tests share: a local caller named MARY SMITH, the
// fixture puzzles copied into the test's directory, puzzle and save files written from records,
// and files read back as bytes.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "door/door_time.h"
#include "game/puzzle_records.h"
#include "game/save_record.h"
#include "platform/dos/open_codes.h"
#include "support/door_test_bed.h"

class GameTestBed : public DoorTestBed {
protected:
    void SetUp() override {
        DoorTestBed::SetUp();
        CallerInfo.StatusLine = false;
        CallerInfo.FirstName = "MARY";
        CallerInfo.LastName = "SMITH";
        StartDoorClock();
    }

    // Copies vexalN.ix and vexalN.dat of tests/fixtures/puzzles into the current directory.
    static void CopyFixturePuzzle(int n) {
        for (const char* ext : {".ix", ".dat"}) {
            const std::string name = "vexal" + std::to_string(n) + ext;
            std::filesystem::copy_file(std::filesystem::path(VEXAL_FIXTURES) / "puzzles" / name, name,
                                       std::filesystem::copy_options::overwrite_existing);
        }
    }

    static std::string ReadBytes(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    static void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    static std::string ClueBytesOf(const ClueRecord& c) {
        const ClueBytes b = EncodeClue(c);
        return std::string(b.begin(), b.end());
    }

    static std::string SaveBytesOf(const SaveRecord& r) {
        const SaveBytes b = EncodeSave(r);
        return std::string(b.begin(), b.end());
    }

    static ClueRecord Clue(std::uint8_t direction, int row, int column, std::string_view label,
                           std::string_view text, std::string_view answer) {
        ClueRecord c;
        c.Direction = direction;
        c.Row = static_cast<std::int16_t>(row);
        c.Column = static_cast<std::int16_t>(column);
        c.Label = label;
        c.ClueText = text;
        c.Answer = answer;
        return c;
    }

    // Puzzle n with an open grid (or the grid given) and these clues, in this order.
    static void WritePuzzle(int n, const std::vector<ClueRecord>& clues, std::string grid = std::string(81, '\0')) {
        std::string dat;
        for (const ClueRecord& c : clues) dat += ClueBytesOf(c);
        WriteBytes("vexal" + std::to_string(n) + ".ix", grid);
        WriteBytes("vexal" + std::to_string(n) + ".dat", dat);
    }

    // A save record as the game builds one: the name over 34 spaces.
    static SaveRecord SaveOf(std::string_view name, std::uint8_t puzzle, const std::vector<int>& solved = {}) {
        SaveRecord r;
        r.PlayerName = std::string(34, ' ');
        r.PlayerName = name;
        r.PuzzleNumber = puzzle;
        for (int i : solved) r.SolvedFlags[static_cast<std::size_t>(i - 1)] = 1;
        return r;
    }

    // The rising tune of a right answer and the low one of a wrong answer, as recorded.
    static std::vector<speaker::Tone> RightTune() { return {{1500, 100}, {1000, 50}, {1500, 100}, {1000, 50}}; }
    static std::vector<speaker::Tone> WrongTune() { return {{500, 100}, {300, 50}}; }

    // The recorded tones without the silences between and after them.
    static std::vector<speaker::Tone> Sounded() {
        std::vector<speaker::Tone> tones;
        for (const speaker::Tone& t : speaker::Recorded())
            if (t.hz != 0) tones.push_back(t);
        return tones;
    }

    static std::vector<speaker::Tone> Repeated(const std::vector<speaker::Tone>& tune, int times) {
        std::vector<speaker::Tone> all;
        for (int i = 0; i < times; ++i) all.insert(all.end(), tune.begin(), tune.end());
        return all;
    }

    // The character on screen at a column and row.
    static char At(int col, int row) { return static_cast<char>(crt::CellAt(col, row).ch); }
    static std::uint8_t ColourAt(int col, int row) { return crt::CellAt(col, row).attr & 0x0F; }
};
