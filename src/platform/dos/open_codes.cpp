#include "platform/dos/open_codes.h"

std::uint8_t RecordOpenMode = 2;
