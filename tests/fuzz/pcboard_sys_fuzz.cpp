// Any bytes as PCBOARD.SYS, in either layout (the first byte chooses), of any length.
#include "config/drop_file.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    constexpr BbsType Kinds[] = {BbsType::Pcb12, BbsType::Pcb14, BbsType::Pcb15};
    fuzz::Fresh();
    CallerInfo.BbsKind = Kinds[data[0] % 3];
    RecordOpenMode = (data[0] & 0x80) != 0 ? 66 : 2;
    std::string path =
        fuzz::WriteInput("PCBOARD.SYS", std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
    fuzz::Run(path, ReadDropFile);
    return 0;
}
