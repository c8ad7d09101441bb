#include "config/caller_info.h"
#include "config/dropfiles/drop_text.h"
#include "config/dropfiles/readers.h"
#include "config/split_name.h"
#include "config/text_to_number.h"
#include "config/upper_case.h"
#include "platform/screen/crt.h"

void ReadTriBbs() {
    CallerInfoRecord& c = CallerInfo;
    c.LocalMode = false;
    c.SecurityLevel = 0;  // the file carries none
    crt::WriteLn("Opening TRIBBS.SYS");
    DropText d;
    OpenDropText(d, "TRIBBS.SYS", "Cannot open TRIBBS.SYS");

    SplitName(UpperCase(DropLine(d, 2)), false, c.FirstName, c.LastName);
    c.Graphics = DropLine(d, 6) == "Y" ? AnsiColor : Plain;
    c.TimeLeft = static_cast<std::int16_t>(TextToNumber(DropLine(d, 7)).value);
    c.Node = static_cast<std::uint8_t>(TextToNumber(DropLine(d, 11)).value);
    c.ComPort = static_cast<std::uint8_t>(TextToNumber(DropLine(d, 12)).value);
    if (c.ComPort == 0) c.LocalMode = true;
    c.BaudRate = TextToNumber(DropLine(d, 13)).value;
    if (c.BaudRate == 0) c.LocalMode = true;
    // The port's own speed replaces the connection speed and locks the port to it.
    c.BaudRate = TextToNumber(DropLine(d, 14)).value;
    c.LockBaud = c.BaudRate;
    if (c.BaudRate == 0) c.LocalMode = true;
    CloseDropText(d);
}
