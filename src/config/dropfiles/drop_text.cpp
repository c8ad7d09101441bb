#include "config/dropfiles/drop_text.h"

#include "config/caller_info.h"
#include "config/startup_error.h"
#include "platform/dos/exit.h"

Text DropFileName(std::string_view fileName) { return CallerInfo.DropFilePath + fileName; }

void OpenDropText(DropText& d, std::string_view fileName, std::string_view failureMessage) {
    d = DropText{};
    if (dos::OpenTextRead(d.file, DropFileName(fileName)) != 0) FatalStartupError(failureMessage, FailedFileText());
}

Text DropLine(DropText& d, int n) {
    Text line;
    while (d.linesRead < n) {
        if (std::uint16_t e = dos::ReadTextLine(d.file, line)) {
            dos::CloseText(d.file);
            dos::RunError(e);
        }
        ++d.linesRead;
    }
    return line;
}

void CloseDropText(DropText& d) { dos::CheckIo(dos::CloseText(d.file)); }

Text WithoutTrailingSpaces(std::string_view text) {
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return Text(text);
}

Text WithoutOneLeadingSpace(std::string_view text) {
    if (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    return Text(text);
}
