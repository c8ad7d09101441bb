// Saved games: the 81-byte records of VEXAL.SAV, one per caller, restoring by position, damaged
// save files, the open codes, and another node holding the file.
#include "game/saved_games.h"

#include <chrono>
#include <filesystem>
#include <future>
#include <thread>

#include "door/door_output.h"
#include "game/child_process.h"
#include "game/game_test_bed.h"
#include "game/puzzle_files.h"
#include "platform/dos/files.h"
#include "platform/pc/bios.h"

namespace {

namespace fs = std::filesystem;

class SavedGames : public GameTestBed {
protected:
    void SetUp() override {
        GameTestBed::SetUp();
        CopyFixturePuzzle(7);
    }

    void Play(int puzzle, std::initializer_list<int> solved) {
        GameState.CurrentPuzzle = static_cast<std::int16_t>(puzzle);
        ReadGrid();
        ReadClues();
        for (int k : solved) GameState.Clues[static_cast<std::size_t>(k - 1)].Solved = 1;
    }

    static void As(std::string_view first, std::string_view last) {
        CallerInfo.FirstName = first;
        CallerInfo.LastName = last;
    }

    // Puzzle 12: twelve across clues "a".."l", one per row pair, answers "ANSWERa".. in capitals.
    static std::vector<ClueRecord> TwelveClues(std::string_view answerStem = "ANS") {
        std::vector<ClueRecord> clues;
        for (int k = 0; k < 12; ++k) {
            const std::string label(1, static_cast<char>('a' + k));
            clues.push_back(Clue(1, k % 9 + 1, k / 9 * 4 + 1, label, "Clue " + label,
                                 std::string(answerStem) + static_cast<char>('A' + k)));
        }
        return clues;
    }

    // The letters of an across answer as they stand in the grid.
    static std::string GridWord(int row, int column, std::size_t length) {
        std::string s;
        for (std::size_t i = 0; i < length; ++i) s += At(column * 4 + 41 + static_cast<int>(i) * 4, row * 2 + 5);
        return s;
    }

    static std::string Record(const std::string& file, int index) {
        return file.substr(static_cast<std::size_t>(index) * 81, 81);
    }
};

TEST_F(SavedGames, SaveFileGrowsByOneRecordPerCallerAndKeepsEachCallersPlace) {
    Play(7, {1});
    SaveGame();
    EXPECT_EQ(ReadBytes("VEXAL.SAV"), SaveBytesOf(SaveOf("MARY SMITH", 7, {1})));

    As("JOHN", "SMITH");
    Play(7, {2});
    SaveGame();
    EXPECT_EQ(ReadBytes("VEXAL.SAV"), SaveBytesOf(SaveOf("MARY SMITH", 7, {1})) + SaveBytesOf(SaveOf("JOHN SMITH", 7, {2})));

    As("MARY", "SMITH");
    Play(7, {1, 3});
    SaveGame();
    EXPECT_EQ(ReadBytes("VEXAL.SAV"), SaveBytesOf(SaveOf("MARY SMITH", 7, {1, 3})) + SaveBytesOf(SaveOf("JOHN SMITH", 7, {2})));
}

TEST_F(SavedGames, RecordHoldsNamePuzzleAndTheSolvedFlagsOfTheCluesRead) {
    As("JOHN", "SMITH");
    GameState.CurrentPuzzle = 300;  // the low 8 bits are kept
    GameState.ClueCount = 12;
    GameState.Clues[2].Solved = 1;
    GameState.Clues[6].Solved = 1;
    GameState.Clues[20].Solved = 1;  // left over from a longer puzzle: not part of this one
    SaveGame();
    const std::string r = ReadBytes("VEXAL.SAV");
    ASSERT_EQ(r.size(), 81u);
    EXPECT_EQ(r.substr(0, 35), "\x0A" "JOHN SMITH" + std::string(24, ' '));
    EXPECT_EQ(r[35], 44);
    std::string flags(45, '\0');
    flags[2] = flags[6] = '\x01';
    EXPECT_EQ(r.substr(36), flags);
}

TEST_F(SavedGames, LongNamesAreCutTo34Characters) {
    As("BARTHOLOMEW-ALEXANDER", "FITZWILLIAMSON");
    SaveGame();
    EXPECT_EQ(ReadBytes("VEXAL.SAV").substr(0, 35), "\x22" "BARTHOLOMEW-ALEXANDER FITZWILLIAMS");
}

TEST_F(SavedGames, RestoreShowsThePuzzleAndSolvesTheSavedCluesAgain) {
    WritePuzzle(12, TwelveClues());
    WriteBytes("VEXAL.SAV", SaveBytesOf(SaveOf("JOHN SMITH", 7, {1})) + SaveBytesOf(SaveOf("MARY SMITH", 12, {3, 7})));
    ASSERT_TRUE(RestoreGame());
    EXPECT_EQ(GameState.CurrentPuzzle, 12);
    for (int k = 1; k <= 12; ++k)
        EXPECT_EQ(GameState.Clues[static_cast<std::size_t>(k - 1)].Solved, k == 3 || k == 7 ? 1 : 0) << k;
    EXPECT_EQ(Sounded(), Repeated(RightTune(), 2));
    EXPECT_EQ(GridWord(3, 1, 4), "ANSC");
    EXPECT_EQ(GridWord(7, 1, 4), "ANSG");
    EXPECT_EQ(GridWord(4, 1, 4), "    ");
    EXPECT_EQ(RowFrom(5, 43, 36).substr(0, 1), "1");  // the header bar is drawn
    EXPECT_EQ(RowFrom(4, 1, 42), "a - Clue a");      // and the across list
}

TEST_F(SavedGames, RestoreAppliesTheFlagsByPositionInTheClueFileAsItIsNow) {
    WritePuzzle(12, TwelveClues("NEW"));
    WriteBytes("VEXAL.SAV", SaveBytesOf(SaveOf("MARY SMITH", 12, {3})));
    ASSERT_TRUE(RestoreGame());
    EXPECT_EQ(GameState.Clues[2].Solved, 1);
    EXPECT_EQ(GridWord(3, 1, 4), "NEWC");
}

TEST_F(SavedGames, RestoreWithoutTheCallersRecordShowsNothing) {
    const struct {
        const char* what;
        std::string file;
    } cases[] = {
        {"other callers only", SaveBytesOf(SaveOf("JOHN SMITH", 7, {1})) + SaveBytesOf(SaveOf("MARY SMITHE", 7, {1}))},
        {"no records", ""},
        {"a piece shorter than a record", SaveBytesOf(SaveOf("MARY SMITH", 7, {1})).substr(0, 80)},
    };
    for (const auto& c : cases) {
        WriteBytes("VEXAL.SAV", c.file);
        DoorClearScreen();
        DoorWriteAt(1, 1, "menu");
        GameState.CurrentPuzzle = 3;
        EXPECT_FALSE(RestoreGame()) << c.what;
        EXPECT_EQ(RowFrom(1, 1), "menu") << c.what;
        EXPECT_EQ(GameState.CurrentPuzzle, 3) << c.what;
        EXPECT_TRUE(speaker::Recorded().empty()) << c.what;
        EXPECT_EQ(ReadBytes("VEXAL.SAV"), c.file) << c.what;
    }
}

TEST_F(SavedGames, RestoreWithoutASaveFileEndsWithError2) {
    EXPECT_EQ(EndStatus([] { RestoreGame(); }), 2);
}

// A name length beyond the field marks a damaged record: it is nobody's and is left alone.
TEST_F(SavedGames, RecordWithANameLengthBeyondTheFieldMatchesNoCaller) {
    As("BARTHOLOMEW-ALEXANDER", "FITZWILLIAMSON");
    std::string damaged = SaveBytesOf(SaveOf("BARTHOLOMEW-ALEXANDER FITZWILLIAMSON", 7, {1}));
    damaged[0] = '\xC8';
    WriteBytes("VEXAL.SAV", damaged);
    EXPECT_FALSE(RestoreGame());
    Play(7, {2});
    SaveGame();
    const std::string file = ReadBytes("VEXAL.SAV");
    ASSERT_EQ(file.size(), 162u);
    EXPECT_EQ(Record(file, 0), damaged);
    EXPECT_EQ(Record(file, 1), SaveBytesOf(SaveOf("BARTHOLOMEW-ALEXANDER FITZWILLIAMS", 7, {2})));
}

TEST_F(SavedGames, ShortPieceAtTheEndIsIgnoredAndASaveMakesTheFileWholeAgain) {
    const std::string other = SaveBytesOf(SaveOf("JOHN SMITH", 7, {1}));
    WriteBytes("VEXAL.SAV", other + std::string(40, 'x'));
    EXPECT_FALSE(RestoreGame());
    Play(7, {4});
    SaveGame();
    EXPECT_EQ(ReadBytes("VEXAL.SAV"), other + SaveBytesOf(SaveOf("MARY SMITH", 7, {4})));
    EXPECT_TRUE(RestoreGame());
}

TEST_F(SavedGames, OpenCodeBecomesReadOnlyAfterASaveOrRestoreWhenSharingIsPresent) {
    Play(7, {});
    EXPECT_TRUE(ShareInstalled());
    RecordOpenMode = 66;
    SaveGame();
    EXPECT_EQ(RecordOpenMode, 64);
    RecordOpenMode = 66;
    EXPECT_TRUE(RestoreGame());
    EXPECT_EQ(RecordOpenMode, 64);

    pc::Answers.ShareAl = 0x00;
    EXPECT_FALSE(ShareInstalled());
    RecordOpenMode = 2;
    SaveGame();
    EXPECT_TRUE(RestoreGame());
    EXPECT_EQ(RecordOpenMode, 2);
    EXPECT_EQ(ReadBytes("VEXAL.SAV").size(), 81u);
}

TEST_F(SavedGames, ReadOnlySaveFileCanBeRestoredFromButNotSavedTo) {
    WriteBytes("VEXAL.SAV", SaveBytesOf(SaveOf("MARY SMITH", 7, {2})));
    fs::permissions("VEXAL.SAV", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_EQ(child::RunUnprivileged([] { return RestoreGame() && GameState.Clues[1].Solved == 1 ? 0 : 1; }), 0);
    // Every open attempt fails; the first end-of-file test finds no open file.
    EXPECT_EQ(child::RunUnprivileged([] {
                  SaveGame();
                  return 0;
              }),
              103);
}

// Another node's save holds the file: this save waits for it and then finds its record.
TEST_F(SavedGames, SaveWaitsForAnotherNodesSaveAndKeepsItsRecord) {
    std::promise<bool> locked;
    std::thread otherNode([&locked] {
        dos::RecordFile f;
        const bool holding = dos::CreateNewRecordFile(f, "VEXAL.SAV", 81) == 0 && dos::LockRecordFile(f, true, 1000) == 0;
        locked.set_value(holding);
        if (!holding) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const SaveBytes theirs = EncodeSave(SaveOf("JOHN SMITH", 7, {1}));
        EXPECT_EQ(dos::WriteRecord(f, theirs.data()), 0);
        EXPECT_EQ(dos::CloseRecordFile(f), 0);
    });
    const bool holding = locked.get_future().get();
    int end = 0;
    if (holding) end = EndStatus([this] {
        Play(7, {2});
        SaveGame();
    });
    otherNode.join();
    ASSERT_TRUE(holding);
    EXPECT_EQ(end, -1);  // the save ran to its end
    EXPECT_EQ(ReadBytes("VEXAL.SAV"), SaveBytesOf(SaveOf("JOHN SMITH", 7, {1})) + SaveBytesOf(SaveOf("MARY SMITH", 7, {2})));
}

// A node that never lets go cannot hang this one: after a few seconds the save gives up.
TEST_F(SavedGames, SaveGivesUpOnALockThatIsNeverReleased) {
    WriteBytes("VEXAL.SAV", "");
    dos::RecordFile holder;
    ASSERT_EQ(dos::OpenRecordFile(holder, "VEXAL.SAV", 81, dos::OpenReadWriteDenyNone), 0);
    ASSERT_EQ(dos::LockRecordFile(holder, false, 1000), 0);  // a restore in progress
    Play(7, {});
    EXPECT_EQ(EndStatus(SaveGame), dos::LockViolation);
    dos::CloseRecordFile(holder);
    EXPECT_EQ(ReadBytes("VEXAL.SAV"), "");
}

}  // namespace
