#include "door/door_output.h"

#include <string>

#include "config/caller_info.h"
#include "door/carrier_lost.h"
#include "door/door_state.h"
#include "platform/screen/crt.h"
#include "serial/port_layer.h"

namespace {

// With the local screen off nothing is drawn; the cursor only moves on by the text's length,
// whatever the text holds (a move past the window's edge is ignored and the cursor stays).
void TrackCursor(std::size_t length) {
    crt::GotoXY(crt::WhereX() + static_cast<int>(length), crt::WhereY());
}

void RenderLocal(std::string_view text) {
    if (CallerInfo.LocalScreenOff)
        TrackCursor(text.size());
    else
        crt::Write(text);
}

}  // namespace

void SendToPort(std::string_view text) {
    // A caller who hung up right after typing still has those keys acted on: the run goes on
    // until they are read, and what it says meanwhile goes where the line takes it.
    if (CallerGone()) CarrierLost();
    PortSendBlock(text);
}

void LocalSetForeground(std::uint8_t colour) {
    if (CallerInfo.LocalColor) crt::TextColor(colour);
    DoorState.LocalFg = colour;
}

void LocalSetBackground(std::uint8_t colour) {
    if (CallerInfo.LocalColor) crt::TextBackground(colour);
    DoorState.LocalBg = colour;
}

void DoorWrite(std::string_view text) {
    if (!CallerInfo.LocalMode) SendToPort(text);
    RenderLocal(text);
}

void DoorWriteLine(std::string_view text) {
    if (!CallerInfo.LocalMode) {
        std::string line(text);
        line += "\r\n";
        SendToPort(line);
    }
    if (CallerInfo.LocalScreenOff) {
        TrackCursor(text.size());
        crt::WriteLn();
    } else {
        crt::WriteLn(text);
    }
}

void DoorGotoXY(std::uint8_t col, std::uint8_t row) {
    crt::GotoXY(col, row);
    if (!CallerInfo.LocalMode) SendToPort("\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "f");
}

void DoorWriteAt(std::uint8_t col, std::uint8_t row, std::string_view text) {
    DoorGotoXY(col, row);
    DoorWrite(text);
}

void DoorClearScreen() {
    // ANSI-BBS terminals home the cursor on a clear, xterm-style ones leave it where it was.
    if (!CallerInfo.LocalMode) SendToPort("\x1b[2J\x1b[H");
    if (CallerInfo.LocalScreenOff) {
        LocalSetForeground(CallerInfo.StatusForeground);
        LocalSetBackground(CallerInfo.StatusBackground);
    }
    crt::ClrScr();
    if (CallerInfo.LocalScreenOff) {
        crt::GotoXY((80 - static_cast<int>(DoorState.ProgramName.size())) / 2, 10);
        crt::Write(DoorState.ProgramName);
        crt::GotoXY(26, 12);
        crt::Write("Local screen mode turned off.");
        crt::GotoXY(1, 1);
    }
}

void DoorClearToEol() {
    if (!CallerInfo.LocalMode) SendToPort("\x1b[K");
    crt::ClrEol();
}

void DoorClearLines(std::uint8_t col, std::uint8_t firstRow, std::uint8_t lastRow) {
    for (unsigned row = firstRow; row <= lastRow; ++row) {
        DoorGotoXY(col, static_cast<std::uint8_t>(row));
        DoorClearToEol();
    }
}
