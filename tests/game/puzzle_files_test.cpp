// Reading a puzzle: the file names of CurrentPuzzle, the grid file's fixed size, the clue file's
// records, and the run-time errors of missing and short files.
#include "game/puzzle_files.h"

#include <filesystem>

#include "game/child_process.h"
#include "game/game_test_bed.h"
#include "platform/dos/files.h"

namespace {

namespace fs = std::filesystem;

class PuzzleFiles : public GameTestBed {};

std::string Answers() {
    std::string all;
    for (int k = 0; k < GameState.ClueCount; ++k) all += GameState.Clues[static_cast<std::size_t>(k)].Answer.str() + " ";
    return all;
}

TEST_F(PuzzleFiles, EachPuzzleNumberReadsItsOwnPair) {
    CopyFixturePuzzle(7);
    CopyFixturePuzzle(10);
    WritePuzzle(1, {Clue(1, 1, 1, "z", "Decoy", "ONE")});
    EXPECT_EQ(GridFileName(10).view(), "vexal10.ix");
    EXPECT_EQ(ClueFileName(10).view(), "vexal10.dat");

    GameState.CurrentPuzzle = 7;
    ReadGrid();
    ReadClues();
    EXPECT_EQ(GameState.ClueCount, 4);
    EXPECT_EQ(GameState.Labels.view(), "aa3b");
    EXPECT_EQ(Answers(), "CROSSWORD CHOCOLATE DOT OAK ");
    EXPECT_EQ(GameState.Grid[9], 0);   // row 2, column 1: open
    EXPECT_EQ(GameState.Grid[10], 1);  // row 2, column 2: a block

    GameState.CurrentPuzzle = 10;
    ReadGrid();
    ReadClues();
    EXPECT_EQ(GameState.ClueCount, 2);
    EXPECT_EQ(GameState.Labels.view(), "4t");
    EXPECT_EQ(GameState.Grid[0], 1);
    EXPECT_EQ(GameState.Grid[80], 0);
}

TEST_F(PuzzleFiles, GridFileIsItsFirst81Bytes) {
    std::string grid(100, '\x01');
    grid[0] = '\x02';
    grid[80] = '\xFF';
    WriteBytes("vexal3.ix", grid);
    GameState.CurrentPuzzle = 3;
    ReadGrid();
    EXPECT_EQ(GameState.Grid[0], 2);
    EXPECT_EQ(GameState.Grid[40], 1);
    EXPECT_EQ(GameState.Grid[80], 255);
}

TEST_F(PuzzleFiles, GridFailuresEndWithTheirRunTimeErrors) {
    GameState.CurrentPuzzle = 3;
    WriteBytes("vexal3.dat", "");
    EXPECT_EQ(EndStatus(ReadGrid), 103);  // missing: every open attempt fails, the read finds no file
    WriteBytes("vexal3.ix", std::string(80, '\0'));
    EXPECT_EQ(EndStatus(ReadGrid), 100);  // short: read past the end
    fs::create_directory("vexal4.ix");
    GameState.CurrentPuzzle = 4;
    EXPECT_EQ(EndStatus(ReadGrid), 103);  // a directory is no grid file
}

TEST_F(PuzzleFiles, MissingClueFileEndsWithError2) {
    WriteBytes("vexal3.ix", std::string(81, '\0'));
    GameState.CurrentPuzzle = 3;
    EXPECT_EQ(EndStatus(ReadClues), 2);
    EXPECT_TRUE(dos::ErrorAddr.has_value());
}

TEST_F(PuzzleFiles, ClueFileIsReadInWholeRecordsUpToTheTable) {
    const struct {
        int records;
        int extraBytes;
        int expected;
    } cases[] = {{0, 0, 0}, {2, 2, 2}, {1, 63, 1}, {40, 0, 40}, {45, 10, 40}};
    for (const auto& c : cases) {
        ResetGameState();
        std::string dat;
        std::string labels;
        for (int k = 0; k < c.records; ++k) {
            const char label = static_cast<char>('!' + k);
            labels += label;
            dat += ClueBytesOf(Clue(1, 1, 1, std::string(1, label), "Clue", "ANSWER"));
        }
        dat += std::string(static_cast<std::size_t>(c.extraBytes), 'x');
        WriteBytes("vexal5.dat", dat);
        GameState.CurrentPuzzle = 5;
        ReadClues();
        EXPECT_EQ(GameState.ClueCount, c.expected) << c.records << " records and " << c.extraBytes << " bytes";
        EXPECT_EQ(GameState.Labels.view(), labels.substr(0, static_cast<std::size_t>(c.expected)));
    }
}

TEST_F(PuzzleFiles, SolvedBytesComeFromTheFileSoALoadStartsAfresh) {
    ClueRecord solved = Clue(1, 1, 1, "a", "Clue", "ANSWER");
    solved.Solved = 1;
    WritePuzzle(5, {Clue(1, 1, 1, "a", "Clue", "ANSWER"), solved});
    GameState.CurrentPuzzle = 5;
    GameState.Clues[0].Solved = 1;
    ReadClues();
    EXPECT_EQ(GameState.Clues[0].Solved, 0);
    EXPECT_EQ(GameState.Clues[1].Solved, 1);
}

// A read-only pair loads under every open code: the game opens puzzle files for reading only.
TEST_F(PuzzleFiles, ReadOnlyPuzzleFilesLoadWhateverTheOpenMode) {
    CopyFixturePuzzle(7);
    for (const char* name : {"vexal7.ix", "vexal7.dat"})
        fs::permissions(name, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // The files really refuse write access to the child.
    EXPECT_EQ(child::RunUnprivileged([] {
                  dos::RecordFile f;
                  return static_cast<int>(dos::OpenRecordFile(f, "vexal7.ix", 81, dos::OpenReadWrite));
              }),
              dos::FileAccessDenied);
    for (std::uint8_t mode : {2, 66, 64}) {
        EXPECT_EQ(child::RunUnprivileged([mode] {
                      RecordOpenMode = mode;
                      GameState.CurrentPuzzle = 7;
                      ReadGrid();
                      ReadClues();
                      return GameState.ClueCount == 4 ? 0 : 1;
                  }),
                  0)
            << "open code " << int(mode);
    }
}

}  // namespace
