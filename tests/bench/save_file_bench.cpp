// Saving and restoring a game against a VEXAL.SAV shared by many callers: the caller's record is
// the last one, so every save and restore walks the whole file.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "config/caller_info.h"
#include "door/door_state.h"
#include "game/board_display.h"
#include "game/game_state.h"
#include "game/puzzle_files.h"
#include "game/save_record.h"
#include "game/saved_games.h"
#include "platform/clock/systime.h"
#include "platform/dos/exit.h"
#include "platform/screen/crt.h"
#include "platform/screen/keyboard.h"
#include "platform/speaker/speaker.h"

namespace {

namespace fs = std::filesystem;

// A scratch game directory with puzzle 7 and a save file of `callers` records, this caller last.
class SaveFileDir {
public:
    explicit SaveFileDir(std::int64_t callers) {
        ResetCallerInfo();
        ResetDoorState();
        ResetGameState();
        crt::Reset();
        crt::Window(1, 1, 80, 24);
        keyboard::Reset();
        speaker::Reset();
        speaker::UseRecorder();
        systime::UseFakeClock(systime::TimeOfDay{10, 0, 0, 0});
        dos::ResetExit();
        dos::UseTestEnd(true);
        CallerInfo.LocalMode = true;
        CallerInfo.FirstName = "MARY";
        CallerInfo.LastName = "SMITH";

        dir_ = fs::temp_directory_path() / ("vexal-bench-" + std::to_string(std::random_device{}()));
        fs::create_directories(dir_);
        for (const char* name : {"vexal7.ix", "vexal7.dat"})
            fs::copy_file(fs::path(VEXAL_FIXTURES) / "puzzles" / name, dir_ / name);
        previous_ = fs::current_path();
        fs::current_path(dir_);

        std::ofstream save("VEXAL.SAV", std::ios::binary);
        for (std::int64_t i = 1; i < callers; ++i) {
            SaveRecord other;
            other.PlayerName = std::string(34, ' ');
            other.PlayerName = "CALLER " + std::to_string(i);
            other.PuzzleNumber = 7;
            WriteRecord(save, other);
        }
        SaveRecord mine = BuildCallerRecord();
        mine.PuzzleNumber = 7;
        mine.SolvedFlags[0] = 1;
        mine.SolvedFlags[2] = 1;
        WriteRecord(save, mine);
    }

    ~SaveFileDir() {
        fs::current_path(previous_);
        fs::remove_all(dir_);
        dos::UseTestEnd(false);
    }

    SaveFileDir(const SaveFileDir&) = delete;
    SaveFileDir& operator=(const SaveFileDir&) = delete;

private:
    static void WriteRecord(std::ofstream& out, const SaveRecord& r) {
        const SaveBytes b = EncodeSave(r);
        out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    }

    fs::path dir_;
    fs::path previous_;
};

void SaveWithCallerLast(benchmark::State& state) {
    SaveFileDir dir(state.range(0));
    GameState.CurrentPuzzle = 7;
    ReadGrid();
    ReadClues();
    GameState.Clues[0].Solved = 1;
    for (auto _ : state) SaveGame();
    state.counters["records"] = static_cast<double>(fs::file_size("VEXAL.SAV") / SaveRecordSize);
}
BENCHMARK(SaveWithCallerLast)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A restore also loads the puzzle, draws the board and checks the solved answers again.
void RestoreWithCallerLast(benchmark::State& state) {
    SaveFileDir dir(state.range(0));
    for (auto _ : state) {
        if (!RestoreGame()) state.SkipWithError("the caller's record was not found");
        speaker::Reset();
        speaker::UseRecorder();
    }
}
BENCHMARK(RestoreWithCallerLast)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
