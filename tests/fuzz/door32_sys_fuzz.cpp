// Any bytes as DOOR32.SYS.
#include "config/drop_file.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Fresh();
    CallerInfo.BbsKind = BbsType::Door32;
    std::string path = fuzz::WriteInput("door32.sys", std::string_view(reinterpret_cast<const char*>(data), size));
    fuzz::Run(path, ReadDropFile);
    return 0;
}
