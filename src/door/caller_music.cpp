#include "door/caller_music.h"

#include <string>

#include "config/caller_info.h"
#include "door/door_output.h"
#include "door/door_state.h"

void DoorPlayMusic(std::string_view notes) {
    if (CallerInfo.LocalMode || CallerInfo.NoMusic || !DoorState.CallerKeys.answers.CTerm) return;
    // CSI | is SyncTERM's own introducer, always on; Ctrl-N ends the string.
    std::string music = "\x1b[|";
    music += notes;
    music += '\x0e';
    SendToPort(music);
}
