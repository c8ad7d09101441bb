#include "config/caller_info.h"
#include "config/dropfiles/drop_text.h"
#include "config/dropfiles/readers.h"
#include "config/split_name.h"
#include "config/text_to_number.h"
#include "platform/screen/crt.h"

namespace {

// Seconds written with two decimals: the three characters before the last one are dropped, so
// 3600.00 reads as 3600 (and 1234.56 as 1236).
std::int16_t MinutesFromSeconds(const Text& line) {
    std::string_view s = line.view();
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    Text number(s);
    if (s.size() >= 4) number = Text(s.substr(0, s.size() - 4)) + s.substr(s.size() - 1);
    auto seconds = static_cast<std::uint16_t>(TextToNumber(number).value);
    return static_cast<std::int16_t>(seconds / 60);
}

}  // namespace

void ReadChainTxt() {
    CallerInfoRecord& c = CallerInfo;
    crt::WriteLn("Opening file \"Chain.txt\"");
    DropText d;
    OpenDropText(d, "chain.txt", "Error in opening \"Chain.txt\"");

    SplitName(DropLine(d, 2), false, c.FirstName, c.LastName);
    c.SecurityLevel = static_cast<std::uint16_t>(TextToNumber(DropLine(d, 11)).value);
    c.Graphics = DropLine(d, 14) == "0" ? Plain : AnsiColor;
    c.LocalMode = DropLine(d, 15) == "0";
    c.TimeLeft = MinutesFromSeconds(DropLine(d, 16));
    c.BaudRate = TextToNumber(DropLine(d, 20)).value;
    c.ComPort = static_cast<std::uint8_t>(TextToNumber(DropLine(d, 21)).value);
    c.BbsName = DropLine(d, 22);
    SplitName(DropLine(d, 23), false, c.SysopFirstName, c.SysopLastName);
    CloseDropText(d);
}
