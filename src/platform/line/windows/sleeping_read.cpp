// Windows waits on a line's overlapped reads in WaitForMultipleObjects: nothing sleeps in a read.
#include "platform/line/kinds.h"

namespace line {

long SleepingRead(Line&, unsigned char*, std::size_t) { return IoCannotSleep; }

void CloseSleepingRead(Line&) {}

}  // namespace line
