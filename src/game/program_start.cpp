#include "game/program_start.h"

#include "door/multitasker.h"
#include "game/main_block.h"
#include "platform/dos/args.h"
#include "platform/dos/signals.h"
#include "serial/port_layer.h"
#include "serial/uart_driver.h"

void StartProgram(int argc, char** argv, speaker::ToneSink toneSink) {
    dos::SetArguments(argc, argv);
    signals::Install();
    speaker::UseHost(toneSink);
    UartInit();
    PortLayerInit();
    DetectMultitasker();
    GameMain();
}
