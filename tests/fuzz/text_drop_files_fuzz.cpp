// Any bytes as one of the text drop files: the first byte chooses the format and the node.
#include "config/drop_file.h"
#include "fuzz_support.h"

namespace {

struct Format {
    BbsType kind;
    const char* fileName;
};

constexpr Format Formats[] = {
    {BbsType::Dorinfo1, "DORINFO1.DEF"}, {BbsType::Rbbs, "DORINFO1.DEF"},  {BbsType::DoorSys, "DOOR.SYS"},
    {BbsType::Wwiv, "chain.txt"},        {BbsType::Spitfire, "SFDOORS.DAT"}, {BbsType::TwoAm, "JUMPER.DAT"},
    {BbsType::TriBbs, "TRIBBS.SYS"},     {BbsType::Phoenix, "info.bbs"},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const Format& format = Formats[data[0] % std::size(Formats)];
    fuzz::Fresh();
    CallerInfo.BbsKind = format.kind;
    CallerInfo.ColorOne = (data[0] & 0x80) != 0;
    std::string path =
        fuzz::WriteInput(format.fileName, std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
    fuzz::Run(path, ReadDropFile);
    return 0;
}
