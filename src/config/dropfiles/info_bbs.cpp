#include "config/caller_info.h"
#include "config/dropfiles/drop_text.h"
#include "config/dropfiles/readers.h"
#include "config/split_name.h"
#include "config/text_to_number.h"
#include "config/upper_case.h"
#include "platform/screen/crt.h"

void ReadInfoBbs() {
    CallerInfoRecord& c = CallerInfo;
    crt::WriteLn("Opening file \"info.bbs\"");
    DropText d;
    OpenDropText(d, "info.bbs", "Error in opening \"info.bbs\"");

    // The name is a fixed field of 25 characters, padded with spaces or NUL bytes.
    SplitName(DropLine(d, 1).view().substr(0, 25), true, c.FirstName, c.LastName);
    c.BaudRate = TextToNumber(DropLine(d, 2)).value;
    c.ComPort = static_cast<std::uint8_t>(TextToNumber(DropLine(d, 3)).value);
    c.SecurityLevel = static_cast<std::uint16_t>(TextToNumber(DropLine(d, 4)).value);
    c.LocalMode = UpperCase(DropLine(d, 5)) == "TRUE";
    c.TimeLeft = static_cast<std::int16_t>(TextToNumber(DropLine(d, 7)).value);
    c.Graphics = DropLine(d, 8) == "TRUE" ? AnsiColor : Plain;
    DropLine(d, 9);
    CloseDropText(d);
}
