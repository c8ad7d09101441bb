// A Windows program's code is laid out by its own linker: there is no start-only part to give
// back.
#include "platform/dos/start_code.h"

namespace dos {

void ReleaseStartCode() {}

}  // namespace dos
