#include "config/caller_info.h"
#include "config/dropfiles/drop_text.h"
#include "config/dropfiles/readers.h"
#include "config/text_to_number.h"
#include "platform/screen/crt.h"

void ReadJumper() {
    CallerInfoRecord& c = CallerInfo;
    c.LocalMode = false;
    c.SecurityLevel = 0;  // the file carries none
    crt::WriteLn("Opening JUMPER.DAT");
    DropText d;
    OpenDropText(d, "JUMPER.DAT", "Cannot open JUMPER.DAT");

    c.FirstName = DropLine(d, 5);
    c.LastName = DropLine(d, 6);
    c.TimeLeft = static_cast<std::int16_t>(TextToNumber(DropLine(d, 8)).value);
    c.ComPort = static_cast<std::uint8_t>(TextToNumber(DropLine(d, 9)).value);
    if (c.ComPort == 0) c.LocalMode = true;
    c.BaudRate = TextToNumber(DropLine(d, 10)).value;
    if (c.BaudRate == 0) c.LocalMode = true;

    Text ansi = DropLine(d, 15);
    Text colour = DropLine(d, 16);
    c.Graphics = Plain;
    if (ansi == "TRUE" && colour == "FALSE") c.Graphics = AnsiMono;
    if (colour == "TRUE") c.Graphics = AnsiColor;
    CloseDropText(d);
}
