#include <string>

#include "config/caller_info.h"
#include "config/drop_file.h"
#include "config/split_name.h"
#include "config/text_to_number.h"
#include "config/upper_case.h"
#include "platform/dos/args.h"
#include "platform/dos/exit.h"
#include "platform/screen/crt.h"
#include "platform/screen/keyboard.h"

namespace {

constexpr char Backspace = 8;
constexpr char Delete = 127;  // what most terminals send for the backspace key
constexpr char Enter = 13;

// One line from the local keyboard, echoed, with backspace taking back the last character.
// Extended keys and other control keys are ignored.
Text ReadLocalLine() {
    Text line;
    for (;;) {
        const int next = keyboard::ReadKeyUnlessGone();
        if (next < 0) {
            if (LocalKeyboardGone != nullptr) LocalKeyboardGone();
            dos::Halt(0);
        }
        auto key = static_cast<char>(next);
        if (key == Enter) break;
        if (key == 0) {
            keyboard::ReadKey();  // the scan code of an extended key
        } else if (key == Backspace || key == Delete) {
            if (!line.empty()) {
                line.pop_back();
                crt::Write("\b \b");
            }
        } else if (static_cast<unsigned char>(key) >= 32 && !line.full()) {
            line.push_back(key);
            crt::Write(std::string_view(&key, 1));
        }
    }
    crt::WriteLn();
    return line;
}

void ShowLogonBox() {
    std::string rule(31, '\xC4');
    crt::WriteLn();
    crt::WriteLn("\xDA" + rule + "\xBF");
    crt::WriteLn("\xB3" + std::string(10, ' ') + "Local Logon" + std::string(10, ' ') + "\xB3");
    crt::WriteLn("\xC0" + rule + "\xD9");
    crt::WriteLn();
}

}  // namespace

void (*LocalKeyboardGone)() = nullptr;

void LocalLogon() {
    CallerInfoRecord& c = CallerInfo;
    // Switches such as /L do not convert, so they leave the node alone.
    NumberResult node = TextToNumber(dos::ParamStr(1));
    if (static_cast<std::int16_t>(node.value) > 0) c.Node = static_cast<std::uint8_t>(node.value);
    c.LocalMode = true;

    ShowLogonBox();
    crt::WriteLn((Text("Please enter your name below (or leave blank for ") + c.SysopFirstName.view() + " " +
                  c.SysopLastName.view() + "):")
                     .view());
    crt::Write(">");
    Text answer = ReadLocalLine();
    if (answer.empty()) {
        c.FirstName = UpperCase(c.SysopFirstName);
        c.LastName = UpperCase(c.SysopLastName);
    } else {
        SplitName(UpperCase(answer), false, c.FirstName, c.LastName);
        if (c.LastName.empty()) {
            crt::WriteLn("Please enter your last name:");
            crt::Write(">");
            c.LastName = UpperCase(ReadLocalLine());
        }
    }
    c.Graphics = AnsiColor;
    c.TimeLeft = 120;
    c.SecurityLevel = 255;
}

void MaintenanceRun() {
    CallerInfoRecord& c = CallerInfo;
    c.LocalMode = true;
    c.FirstName = "SYSTEM";
    c.LastName = "MAINTENANCE";
    c.TimeLeft = 120;
    c.Graphics = AnsiColor;
}
