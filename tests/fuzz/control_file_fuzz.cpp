// Any bytes as the control file.
#include "config/control_file.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Fresh();
    std::string path = fuzz::WriteInput("Vexal.ctl", std::string_view(reinterpret_cast<const char*>(data), size));
    fuzz::Run(path, [&] { ReadControlFile(path); });
    return 0;
}
