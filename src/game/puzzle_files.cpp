#include "game/puzzle_files.h"

#include "console/text_utils.h"
#include "game/game_state.h"
#include "platform/dos/exit.h"
#include "platform/dos/files.h"
#include "platform/dos/open_codes.h"

namespace {

constexpr int GridOpenAttempts = 1000;

Text PuzzleName(int puzzle, std::string_view extension) {
    Text name("vexal");
    name.append(NumberToText(static_cast<std::int16_t>(puzzle)));
    name.append(extension);
    return name;
}

}  // namespace

Text GridFileName(int puzzle) { return PuzzleName(puzzle, ".ix"); }
Text ClueFileName(int puzzle) { return PuzzleName(puzzle, ".dat"); }

// Puzzle files are only ever read, so they are opened for reading (with the sharing of the
// program-wide open code): read-only puzzle files load whatever the save file's mode is.
void ReadGrid() {
    const Text name = GridFileName(GameState.CurrentPuzzle);
    dos::RecordFile f;
    for (int failed = 0; failed < GridOpenAttempts; ++failed)
        if (dos::OpenRecordFile(f, name, GridRecordSize, dos::ReadAccessOf(RecordOpenMode)) == 0) break;
    // When every attempt failed this read fails with "file not open".
    dos::CheckIo(dos::ReadRecord(f, GameState.Grid.data()));
    dos::CheckIo(dos::CloseRecordFile(f));
}

void ReadClues() {
    const Text name = ClueFileName(GameState.CurrentPuzzle);
    dos::RecordFile f;
    dos::CheckIo(dos::OpenRecordFile(f, name, ClueRecordSize, dos::ReadAccessOf(RecordOpenMode)));
    std::size_t k = 0;
    for (;;) {
        bool eof = false;
        dos::CheckIo(dos::RecordEof(f, eof));
        // The table holds 40 clues; a longer file is read up to there.
        if (eof || k == ClueTableSize) break;
        ClueBytes bytes{};
        dos::CheckIo(dos::ReadRecord(f, bytes.data()));
        GameState.Clues[k++] = DecodeClue(bytes);
    }
    dos::CheckIo(dos::CloseRecordFile(f));
    GameState.ClueCount = static_cast<std::int16_t>(k);
    GameState.Labels.clear();
    for (std::size_t i = 0; i < k; ++i) GameState.Labels.append(GameState.Clues[i].Label);
}

bool PuzzleAvailable(int puzzle) {
    const std::uint8_t access = dos::ReadAccessOf(RecordOpenMode);
    dos::RecordFile grid, clues;
    std::int32_t grids = 0;
    const bool gridOk = dos::OpenRecordFile(grid, GridFileName(puzzle), GridRecordSize, access) == 0 &&
                        dos::RecordCount(grid, grids) == 0 && grids > 0;
    const bool cluesOk = dos::OpenRecordFile(clues, ClueFileName(puzzle), ClueRecordSize, access) == 0;
    if (grid.fd >= 0) dos::CloseRecordFile(grid);
    if (clues.fd >= 0) dos::CloseRecordFile(clues);
    return gridOk && cluesOk;
}
