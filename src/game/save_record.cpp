#include "game/save_record.h"

SaveRecord DecodeSave(const SaveBytes& b) {
    SaveRecord r;
    for (std::size_t i = 0; i < 34; ++i) r.PlayerName.bytes[i] = static_cast<char>(b[1 + i]);
    r.PlayerName.len = b[0] > 34 ? 34 : b[0];
    r.PuzzleNumber = b[35];
    for (std::size_t i = 0; i < SaveFlagCount; ++i) r.SolvedFlags[i] = b[36 + i];
    return r;
}

SaveBytes EncodeSave(const SaveRecord& r) {
    SaveBytes b{};
    b[0] = r.PlayerName.len;
    for (std::size_t i = 0; i < 34; ++i) b[1 + i] = static_cast<std::uint8_t>(r.PlayerName.bytes[i]);
    b[35] = r.PuzzleNumber;
    for (std::size_t i = 0; i < SaveFlagCount; ++i) b[36 + i] = r.SolvedFlags[i];
    return b;
}
