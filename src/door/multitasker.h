// Which multitasker the door runs under, handing idle time back through it, and telling the
// sysop at start-up.
#pragma once

#include <cstdint>
#include <string_view>

// 0 none, 1 DESQview, 2 Windows, 3 OS/2, 4 Windows NT, 5 DOS 5+ with network, 6 DOS 5+.
extern std::uint8_t MultitaskerKind;

void DetectMultitasker();
void ReleaseTimeSlice();
void ReportMultitasker(std::string_view ident);
