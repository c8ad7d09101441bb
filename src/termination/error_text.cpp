#include "termination/error_text.h"

#include <string>

namespace {

const char* ClassText(int status) {
    if (status >= 1 && status <= 99) return "DOS ERROR      :";
    if (status >= 100 && status <= 149) return "I/O ERROR      :";
    if (status >= 150 && status <= 199) return "CRITICAL ERROR :";
    if (status >= 200 && status <= 249) return "FATAL ERROR    :";
    return "UNKNOWN ERROR  :";
}

struct Message {
    int status;
    const char* text;
};

constexpr Message Messages[] = {
    {2, "File not found"},
    {3, "Path not found"},
    {4, "Too many open files"},
    {5, "File access denied"},
    {6, "Bad file handle"},
    {12, "Bad file access code"},
    {15, "Bad drive number"},
    {16, "Can't remove current dir"},
    {17, "Can't rename across drives"},
    {100, "Disk read error, read past eof on Typed File"},
    {101, "Disk write error"},
    {102, "File not assigned"},
    {103, "File not open"},
    {104, "File not open for input"},
    {105, "File not open for output"},
    {106, "Bad numeric format"},
    {150, "Disk is write-protected"},
    {151, "Unknown diskette unit"},
    {152, "Drive not ready"},
    {153, "Unknown command"},
    {154, "CRC error in data"},
    {155, "Bad drive request structure length"},
    {156, "Disk seek error"},
    {157, "Unknown diskette type"},
    {158, "Sector not found"},
    {159, "Printer out of paper"},
    {160, "Device write fault"},
    {161, "Device read fault"},
    {162, "Hardware failure"},
    {200, "Division by zero"},
    {201, "Range check"},
    {202, "Stack overflow"},
    {203, "Heap overflow (Not enough memory to run)"},
    {204, "Bad pointer operation"},
    {205, "Floating point overflow"},
    {206, "Floating point underflow"},
    {207, "Bad floating point operation"},
};

}  // namespace

Text ErrorText(int status) {
    Text t(ClassText(status));
    for (const Message& m : Messages) {
        if (m.status == status) {
            t.append(m.text);
            return t;
        }
    }
    t.append(std::to_string(status));
    return t;
}

Text HexWord(std::uint16_t value) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    Text t;
    for (int shift = 12; shift >= 0; shift -= 4) t.push_back(Digits[(value >> shift) & 0xF]);
    return t;
}
