#include "door/rip_detection.h"

#include "config/caller_info.h"
#include "door/door_input.h"
#include "door/door_output.h"
#include "door/door_state.h"
#include "door/door_time.h"
#include "door/multitasker.h"
#include "platform/clock/systime.h"
#include "platform/dos/counted_text.h"
#include "platform/screen/crt.h"
#include "serial/port_layer.h"

bool DetectRip() {
    if (CallerInfo.LocalMode) return false;
    SendToPort("\x1b[0;30m\r\n");
    crt::WriteLn();
    crt::WriteLn("Checking for RIP");
    SendToPort("\x1b[!");
    systime::Delay(222);

    Text reply;
    int tries = 0;
    int got = 0;
    DoorState.LastKeyRemote = false;
    do {
        char ch = 0;
        ++tries;
        if (!PortCarrier()) CarrierLost();
        if (ReadRemoteChar(ch)) DoorState.LastKeyRemote = true;
        if (ch != 0) {
            reply.push_back(ch);
            ++got;
        } else if (tries % 50 == 0) {
            ReleaseTimeSlice();
        }
        systime::Delay(2);
    } while (tries <= 666 && got <= 13);

    bool result = false;
    if (reply.view().substr(0, 3) == "RIP") {
        result = true;
        crt::WriteLn("Rip Detected");
        char dropped = 0;
        if (ReadRemoteChar(dropped)) DoorState.LastKeyRemote = true;
    }
    DoorWriteLine();
    return result;
}
