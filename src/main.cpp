// Program start: the host stand-ins, then the start-of-program initialisations (the internal
// UART driver's port records, the port layer's defaults, the multitasker), then the game's main
// block, which never returns.
#include "door/multitasker.h"
#include "game/main_block.h"
#include "platform/dos/args.h"
#include "platform/dos/signals.h"
#include "platform/speaker/speaker.h"
#include "serial/port_layer.h"
#include "serial/uart_driver.h"

int main(int argc, char** argv) {
    dos::SetArguments(argc, argv);
    signals::Install();
    speaker::UseHost();
    UartInit();
    PortLayerInit();
    DetectMultitasker();
    GameMain();
}
