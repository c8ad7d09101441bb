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

void GameMain() {
    InstallTerminationHandler();
    if (ShareInstalled()) RecordOpenMode = 66;
    WarnIfSavesCannotBeWritten();
    DoorStart("Vexal.ctl");
    DoorState.ProgramName = "Vexal v1.1";
    CallerInfo.StatusLine = true;
    PublishNode();
    dos::ReleaseStartCode();
    MenuLoop();
    DoorClearScreen();
    DoorWriteAt(28, 4, "Thank-you for playing Vexal!");
    DoorWriteLine();
    dos::Halt(0);
}
