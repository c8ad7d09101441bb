#include "game/main_block.h"

#include "config/caller_info.h"
#include "door/door_output.h"
#include "door/door_start.h"
#include "door/door_state.h"
#include "game/game_state.h"
#include "game/menu.h"
#include "game/node_publish.h"
#include "game/saved_games.h"
#include "platform/dos/exit.h"
#include "platform/dos/open_codes.h"
#include "platform/dos/start_code.h"
#include "termination/termination_handler.h"

namespace {

// What the caller does not wait for: the check of the save file (which lists the folder when
// VEXAL.SAV is not there in its own case) and the node's socket for the sysop's monitor (made and
// bound in the run folder). Both are told before the caller can choose anything.
void AfterFirstMenu() {
    WarnIfSavesCannotBeWritten();
    PublishNode();
    // The start is over: the code only it ran leaves the node's memory.
    dos::ReleaseStartCode();
}

}  // namespace

void GameMain() {
    InstallTerminationHandler();
    if (ShareInstalled()) RecordOpenMode = 66;
    DoorStart("Vexal.ctl");
    DoorState.ProgramName = "Vexal v1.1";
    CallerInfo.StatusLine = true;
    MenuLoop(AfterFirstMenu);
    DoorClearScreen();
    DoorWriteAt(28, 4, "Thank-you for playing Vexal!");
    DoorWriteLine();
    dos::Halt(0);
}
