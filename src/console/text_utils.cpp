#include "console/text_utils.h"

#include <string>

#include "platform/dos/files.h"

Text NumberToText(std::int16_t n) { return Text(std::to_string(n)); }

Text UpperText(std::string_view text) {
    Text r(text);
    for (std::size_t i = 0; i < r.size(); ++i)
        if (r[i] >= 'a' && r[i] <= 'z') r[i] = static_cast<char>(r[i] - 32);
    return r;
}

char LowerChar(char ch) { return (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch + 32) : ch; }

bool FileExists(std::string_view name) {
    dos::TextFile f;
    if (dos::OpenTextRead(f, name) != 0) return false;
    dos::CloseText(f);
    return true;
}
