#include <string>

#include "config/caller_info.h"
#include "config/dropfiles/drop_text.h"
#include "config/dropfiles/readers.h"
#include "config/text_to_number.h"
#include "config/upper_case.h"

namespace {

// Nodes 10 to 35 are named by a letter (DORINFOA.DEF to DORINFOZ.DEF), all others by digits.
Text NodeCharacter(int node) {
    if (node < 10 || node > 35) return Text(std::to_string(node));
    Text letter;
    letter.push_back(static_cast<char>('A' + node - 10));
    return letter;
}

std::int32_t TrimmedNumber(const Text& line) {
    return TextToNumber(WithoutTrailingSpaces(WithoutOneLeadingSpace(line))).value;
}

}  // namespace

void ReadDorinfo() {
    CallerInfoRecord& c = CallerInfo;
    if (c.BbsKind == BbsType::Quick || c.BbsKind == BbsType::Dorinfo1) c.ColorOne = true;
    int node = c.BbsKind == BbsType::Dorinfo1 ? 1 : c.Node;
    Text fileName = Text("DORINFO") + NodeCharacter(node).view() + ".DEF";

    DropText d;
    OpenDropText(d, fileName, Text("Can't open ") + fileName.view());
    c.LocalMode = false;

    // Only the port name's fourth character counts: COM1 gives 1.
    Text port = DropLine(d, 4);
    c.ComPort = static_cast<std::uint8_t>(port.size() >= 4 ? TextToNumber(port.view().substr(3, 1)).value : 0);
    if (c.ComPort == 0) c.LocalMode = true;

    // The speed is what stands before " BAUD": 38400 BAUD,N,8,1.
    Text speedLine = UpperCase(DropLine(d, 5));
    std::size_t baud = speedLine.view().find("BAUD");
    Text speed;
    if (baud != std::string_view::npos && baud >= 2) speed = WithoutOneLeadingSpace(speedLine.view().substr(0, baud - 1));
    c.BaudRate = TextToNumber(speed).value;
    if (speed == "LOCA" || speed == "LOCAL" || c.BaudRate == 0) c.LocalMode = true;

    c.FirstName = DropLine(d, 7);
    c.LastName = DropLine(d, 8);

    c.Graphics = static_cast<GraphicsLevel>(TrimmedNumber(DropLine(d, 10)) + 1);
    if (c.ColorOne) c.Graphics = static_cast<GraphicsLevel>(c.Graphics + 1);
    c.SecurityLevel = static_cast<std::uint16_t>(TrimmedNumber(DropLine(d, 11)));
    c.TimeLeft = static_cast<std::int16_t>(TrimmedNumber(DropLine(d, 12)));

    CloseDropText(d);
    c.FirstName = UpperCase(c.FirstName);
    c.LastName = UpperCase(c.LastName);
}
