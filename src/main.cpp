// Program start: the host stand-ins, then the start-of-program initialisations, then the
// game's main block, which never returns.
#include "platform/dos_args.h"
#include "platform/dos_exit.h"
#include "platform/signals.h"

int main(int argc, char** argv) {
    dos::SetArguments(argc, argv);
    signals::Install();
    dos::Halt(0);
}
