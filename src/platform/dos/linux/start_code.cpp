#include "platform/dos/start_code.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

// Where the layout put the code only a start runs; a build without the layout defines neither.
extern "C" {
[[gnu::weak]] extern const char vexal_start_code_begin[];
[[gnu::weak]] extern const char vexal_start_code_end[];
}

namespace dos {

// A function of its own, not inlined: scripts/hot-functions tells the start from what follows by
// its call.
[[gnu::noinline]] void ReleaseStartCode() {
    if (vexal_start_code_begin == nullptr || vexal_start_code_end == nullptr) return;
    // Only the pages wholly inside: the ones at either end hold code that runs again.
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(vexal_start_code_begin) + page - 1) & ~(page - 1);
    const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(vexal_start_code_end) & ~(page - 1);
    // A kernel that keeps the pages (the process's memory locked) just keeps them.
    if (begin < end) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
}

}  // namespace dos
