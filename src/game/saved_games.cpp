#include "game/saved_games.h"

#include <algorithm>

#include "config/caller_info.h"
#include "console/text_utils.h"
#include "door/door_output.h"
#include "game/board_display.h"
#include "game/game_state.h"
#include "game/menu.h"
#include "game/puzzle_files.h"
#include "game/play_loop.h"
#include "platform/dos/exit.h"
#include "platform/dos/files.h"
#include "platform/dos/open_codes.h"
#include "platform/pc/interrupts.h"

namespace {

constexpr const char* SaveFileName = "VEXAL.SAV";
constexpr int OpenAttempts = 1000;
// A save reads the whole file and writes one record: another node's save or restore holds the
// lock for milliseconds, so a few seconds is ample and a stuck node cannot hang this one.
constexpr std::uint32_t LockWaitMs = 5000;

void OpenForSharing() {
    if (ShareInstalled()) RecordOpenMode = 66;
}

void DoneSharing() {
    if (ShareInstalled()) RecordOpenMode = 64;
}

// Compares the stored name as it lies in the file: a length byte beyond the field (a damaged
// record) matches no caller, and the record is left as it is.
bool HoldsName(const SaveBytes& stored, const SaveRecord& mine) {
    if (stored[0] != mine.PlayerName.len) return false;
    return std::equal(stored.begin() + 1, stored.begin() + 1 + mine.PlayerName.len, mine.PlayerName.bytes.begin());
}

}  // namespace

bool ShareInstalled() {
    pc::Registers r;
    r.AX = 0x1000;
    pc::Intr(0x2F, r);
    return r.AL() == 0xFF;
}


SaveRecord BuildCallerRecord() {
    SaveRecord r;
    r.PlayerName = std::string(34, ' ');
    r.PlayerName = CallerInfo.FirstName.str() + " " + CallerInfo.LastName.str();
    return r;
}

void SaveGame() {
    SaveRecord mine = BuildCallerRecord();
    mine.PuzzleNumber = static_cast<std::uint8_t>(GameState.CurrentPuzzle & 0xFF);
    for (int i = 0; i < GameState.ClueCount && i < static_cast<int>(SaveFlagCount); ++i)
        mine.SolvedFlags[static_cast<std::size_t>(i)] = GameState.Clues[static_cast<std::size_t>(i)].Solved;

    OpenForSharing();
    dos::RecordFile f;
    bool open = false;
    for (int failed = 0; failed < OpenAttempts && !open; ++failed) {
        // A node that finds no file creates a new one; if another node created it in the
        // meantime the creation fails and the next attempt opens that file.
        std::uint16_t e = FileExists(SaveFileName) ? dos::OpenRecordFile(f, SaveFileName, SaveRecordSize, RecordOpenMode)
                                                   : dos::CreateNewRecordFile(f, SaveFileName, SaveRecordSize);
        open = e == 0;
    }
    // The whole read-modify-write holds the file against other nodes, so two saves cannot
    // append to the same place.
    if (open) dos::CheckIo(dos::LockRecordFile(f, true, LockWaitMs));

    const SaveBytes mineBytes = EncodeSave(mine);
    bool written = false;
    for (;;) {
        bool eof = false;
        dos::CheckIo(dos::RecordEof(f, eof));  // "file not open" when every attempt failed
        if (eof) break;
        SaveBytes bytes{};
        dos::CheckIo(dos::ReadRecord(f, bytes.data()));
        if (!written && HoldsName(bytes, mine)) {
            std::int32_t at = 0;
            dos::CheckIo(dos::RecordPosition(f, at));
            dos::CheckIo(dos::SeekRecord(f, at - 1));
            dos::CheckIo(dos::WriteRecord(f, mineBytes.data()));
            written = true;  // the caller's name is now "*": no second record is overwritten
        }
    }
    if (!written) dos::CheckIo(dos::WriteRecord(f, mineBytes.data()));
    dos::CheckIo(dos::CloseRecordFile(f));
    DoneSharing();
}

bool RestoreGame() {
    const SaveRecord mine = BuildCallerRecord();
    OpenForSharing();
    dos::RecordFile f;
    std::uint16_t openError = 0;
    for (int failed = 0; failed < OpenAttempts; ++failed) {
        // A restore only reads: a read-only save file can still be restored from.
        openError = dos::OpenRecordFile(f, SaveFileName, SaveRecordSize, dos::ReadAccessOf(RecordOpenMode));
        if (openError == 0) break;
    }
    dos::CheckIo(openError);
    dos::CheckIo(dos::LockRecordFile(f, false, LockWaitMs));

    bool found = false;
    SaveRecord saved;
    for (;;) {
        bool eof = false;
        dos::CheckIo(dos::RecordEof(f, eof));
        if (eof) break;
        SaveBytes bytes{};
        dos::CheckIo(dos::ReadRecord(f, bytes.data()));
        if (HoldsName(bytes, mine)) {
            saved = DecodeSave(bytes);
            found = true;
            break;
        }
    }
    dos::CheckIo(dos::CloseRecordFile(f));
    DoneSharing();
    if (!found) return false;
    if (!PuzzleAvailable(saved.PuzzleNumber)) {
        SaySavedPuzzleMissing(saved.PuzzleNumber);
        return false;
    }

    GameState.CurrentPuzzle = saved.PuzzleNumber;
    DoorClearScreen();
    DrawHeaderBar();
    LoadPuzzle();
    for (int i = 0; i < GameState.ClueCount && i < static_cast<int>(SaveFlagCount); ++i) {
        if (saved.SolvedFlags[static_cast<std::size_t>(i)] == 0) continue;
        const ClueRecord& c = GameState.Clues[static_cast<std::size_t>(i)];
        GameState.AnswerText = c.Answer;
        GameState.LastKey = c.Label.bytes[0];
        CheckAnswer();
    }
    return true;
}
