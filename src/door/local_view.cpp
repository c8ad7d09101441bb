#include "door/local_view.h"

#include <string>

#include "config/caller_info.h"
#include "platform/pc/bus.h"

LocalViewHooksRecord LocalViewHooks;

void ResetLocalViewHooks() { LocalViewHooks = LocalViewHooksRecord{}; }

namespace {

bool viewDecided = false;

// orControllingTerminal: the terminal the door was started from may be used even when standard
// input and output are elsewhere.
void StartTerminalView(bool orControllingTerminal = true) {
    viewDecided = true;
    if (!LocalViewHooks.startTerminal(orControllingTerminal)) LocalViewHooks.startHeadless();
}

// The host line of COM n: the connection /T names for the caller's port, the door's own
// descriptor from DOOR32.SYS, or what the sysop set.
std::string LineText(int com) {
    const CallerInfoRecord& c = CallerInfo;
    if (!c.CallerTcp.empty() && com == c.ComPort) return c.CallerTcp.str();
    if (c.Door32Line != InheritedLine::None && com == c.ComPort) {
        if (c.Door32Handle == 0) return "STDIO";
        std::string handle = std::to_string(c.Door32Handle);
        return c.Door32Line == InheritedLine::Telnet ? "SOCKET " + handle : "HANDLE " + handle;
    }
    std::string text = c.ComLine[static_cast<std::size_t>(com - 1)].str();
    return text.empty() ? "/dev/ttyS" + std::to_string(com - 1) : text;
}

}  // namespace

void StartLocalViewBeforeDropFile() {
    viewDecided = false;
    if (CallerInfo.BbsKind == BbsType::Local || CallerInfo.BbsKind == BbsType::Maintenance) StartTerminalView();
}

void AssignCallerLines() {
    for (int com = 1; com <= 4; ++com) {
        const auto i = static_cast<std::size_t>(com - 1);
        pc::AssignLine(com, CallerInfo.PortBase[i], CallerInfo.PortIrq[i], LineText(com), CallerInfo.Utf8Caller);
    }
    if (LocalViewHooks.linesAssigned != nullptr) LocalViewHooks.linesAssigned();
}

void StartLocalViewAfterDropFile() {
    if (viewDecided) return;
    const int com = CallerInfo.ComPort;
    const bool remote = !CallerInfo.LocalMode && com >= 1 && com <= 4;
    if (remote && pc::LineIsStdio(com)) {
        // The terminal of standard input and output is the caller's.
        viewDecided = true;
        LocalViewHooks.startHeadless();
        return;
    }
    // A BBS that hands over a socket may itself run in a terminal (a console, a tmux window) that
    // every node would then take over: the sysop's screen is drawn only where the door's own
    // standard input and output are a terminal.
    StartTerminalView(!(remote && pc::LineIsFromBbs(com)));
}

void HandBackLocalView() { view::HandBack(); }
