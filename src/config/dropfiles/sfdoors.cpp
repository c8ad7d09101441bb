#include "config/caller_info.h"
#include "config/dropfiles/drop_text.h"
#include "config/dropfiles/readers.h"
#include "config/split_name.h"
#include "config/text_to_number.h"
#include "config/upper_case.h"
#include "platform/screen/crt.h"

void ReadSfDoors() {
    CallerInfoRecord& c = CallerInfo;
    crt::WriteLn("Opening \"SFDOORS.DAT\".");
    DropText d;
    OpenDropText(d, "SFDOORS.DAT", "Cannot load SFDOORS.DAT");

    SplitName(UpperCase(DropLine(d, 2)), false, c.FirstName, c.LastName);
    c.BaudRate = TextToNumber(DropLine(d, 5)).value;
    c.LocalMode = c.BaudRate == 0;
    c.ComPort = static_cast<std::uint8_t>(TextToNumber(DropLine(d, 6)).value);
    c.LocalMode = c.ComPort == 0;  // the port alone decides, whatever the speed said
    c.TimeLeft = static_cast<std::int16_t>(TextToNumber(DropLine(d, 7)).value);
    c.Graphics = UpperCase(DropLine(d, 10)) == "TRUE" ? AnsiColor : Plain;
    c.SecurityLevel = static_cast<std::uint16_t>(TextToNumber(DropLine(d, 11)).value);
    CloseDropText(d);
}
