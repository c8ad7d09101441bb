#include "config/caller_info.h"

CallerInfoRecord CallerInfo;
StartMode CommandStartMode = StartMode::Normal;
CountedText<2> ControlFileSuffix;

void ResetCallerInfo() {
    CallerInfo = CallerInfoRecord{};
    CommandStartMode = StartMode::Normal;
    ControlFileSuffix = "";
}
