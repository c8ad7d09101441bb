#include "door/status_line.h"

#include <algorithm>
#include <string>

#include "config/caller_info.h"
#include "console/cursor.h"
#include "door/door_output.h"
#include "door/door_state.h"
#include "door/door_time.h"
#include "platform/screen/crt.h"

namespace {

// Every drawing on the status row happens inside this frame: the cursor hidden, the window
// widened to the whole screen, the status colours; all put back afterwards.
template <typename Draw>
void InStatusFrame(Draw draw) {
    const int x = crt::WhereX();
    const int y = crt::WhereY();
    CursorHide();
    crt::Window(1, 1, 80, DoorState.ScreenRows);
    const std::uint16_t fg = DoorState.LocalFg;
    const std::uint16_t bg = DoorState.LocalBg;
    LocalSetForeground(CallerInfo.StatusForeground);
    LocalSetBackground(CallerInfo.StatusBackground);
    draw();
    LocalSetForeground(static_cast<std::uint8_t>(fg));
    LocalSetBackground(static_cast<std::uint8_t>(bg));
    crt::Window(1, 1, 80, DoorState.ScreenRows - 1);
    crt::GotoXY(x, y);
    if (!CallerInfo.LocalScreenOff) CursorNormal();
}

void DrawNamePart() {
    const int row = DoorState.ScreenRows;
    crt::GotoXY(1, row);
    crt::ClrEol();
    crt::Write(CallerInfo.FirstName.str() + " " + CallerInfo.LastName.str());
    std::string s = DoorState.ProgramName.str() + " - Node " + std::to_string(CallerInfo.Node);
    crt::GotoXY(40 - static_cast<int>(s.size() / 2), row);
    crt::Write(s);
    DoorState.StatusRedraw = false;
    DoorState.LastSecondsShown = 999;
}

// The countdown, such as 29:60 at the start of a 30-minute run (a whole minute shows 60).
void DrawCountdown(const Elapsed& e) {
    const int minutes = CallerInfo.TimeLeft - 1 + DoorState.TimeAdjust - (60 * e.hours + e.minutes);
    const int seconds = 60 - e.seconds;
    if (seconds == DoorState.LastSecondsShown) return;
    const std::string text = std::to_string(minutes) + ":" + (seconds < 10 ? "0" : "") + std::to_string(seconds);
    // It begins in column 74. A longer one (a thousand minutes or more) begins further left: a
    // character in the screen's last cell would scroll the whole screen up.
    const int col = std::min(74, crt::Columns - static_cast<int>(text.size()));
    const int row = DoorState.ScreenRows;
    crt::GotoXY(col, row);
    crt::ClrEol();
    crt::GotoXY(col, row);
    crt::Write(text);
    DoorState.LastSecondsShown = static_cast<std::int16_t>(seconds);
}

}  // namespace

void UpdateStatusLine() {
    bool timeUp = false;
    InStatusFrame([&timeUp] {
        if (DoorState.StatusRedraw) DrawNamePart();
        const Elapsed e = ElapsedSinceStart();
        timeUp = TimeUsedUp(e);
        if (!timeUp) DrawCountdown(e);
    });
    // The run ends outside the frame: its line end belongs to the working window, where it can
    // never scroll the status row.
    if (timeUp) EndForTime();
}

void ToggleHelpLine() {
    DoorState.LastSecondsShown = 999;
    InStatusFrame([] {
        crt::GotoXY(1, DoorState.ScreenRows);
        crt::ClrEol();
        crt::Write(" F1=Help Toggle \xB3 F2=Chat \xB3 F7=+5Min \xB3 F8=-5Min \xB3 F10=Eject \xB3");
    });
    if (!DoorState.HelpShown) {
        DoorState.HelpShown = true;
    } else {
        DoorState.StatusRedraw = true;
        DoorState.HelpShown = false;
    }
}
