#include "door/door_state.h"

DoorStateRecord DoorState;

void ResetDoorState() { DoorState = DoorStateRecord{}; }
