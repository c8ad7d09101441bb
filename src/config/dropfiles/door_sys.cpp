#include "config/caller_info.h"
#include "config/dropfiles/drop_text.h"
#include "config/dropfiles/readers.h"
#include "config/split_name.h"
#include "config/text_to_number.h"
#include "config/upper_case.h"
#include "platform/screen/crt.h"

void ReadDoorSys() {
    CallerInfoRecord& c = CallerInfo;
    crt::WriteLn("Opening \"DOOR.SYS\".");
    DropText d;
    OpenDropText(d, "DOOR.SYS", "Cannot load DOOR.SYS");

    // COM1: loses "COM" and then its second character, the colon. A two-digit port loses its
    // second digit instead and so reads as no port.
    Text port = DropLine(d, 1);
    port.erase_front(3);
    if (port.size() >= 2) port = Text(port.view().substr(0, 1)) + port.view().substr(2);
    c.ComPort = static_cast<std::uint8_t>(TextToNumber(port).value);
    c.LocalMode = c.ComPort == 0;

    c.BaudRate = TextToNumber(DropLine(d, 5)).value;
    SplitName(UpperCase(DropLine(d, 10)), false, c.FirstName, c.LastName);
    c.SecurityLevel = static_cast<std::uint16_t>(TextToNumber(DropLine(d, 15)).value);
    c.TimeLeft = static_cast<std::int16_t>(TextToNumber(DropLine(d, 19)).value);

    Text graphics = DropLine(d, 20);
    if (graphics == "GR") c.Graphics = AnsiColor;
    else if (graphics == "RIP") c.Graphics = Rip;
    else c.Graphics = Plain;
    CloseDropText(d);
}
