#include "platform/screen/view_text.h"

#include <cstdint>

#include "platform/dos/cp437.h"
#include "platform/screen/crt.h"

namespace view {
namespace {

bool Blank(char c) { return c == ' ' || c == '\0'; }

// The cells as UTF-8 without their trailing blanks, and a line end.
std::string LineOf(std::string_view cells) {
    std::size_t end = cells.size();
    while (end > 0 && Blank(cells[end - 1])) --end;
    std::string out;
    cp437::AppendUtf8(out, cells.substr(0, end));
    out += '\n';
    return out;
}

std::string EndLine(PlainLine& line) {
    std::string out = LineOf(line.cells);
    line.cells.clear();
    line.column = 0;
    return out;
}

}  // namespace

std::string ScreenTranscript(int firstRow, int lastRow) {
    int last = lastRow;
    while (last >= firstRow) {
        std::string row = crt::RowText(last);
        bool blank = true;
        for (char c : row) blank = blank && Blank(c);
        if (!blank) break;
        --last;
    }
    std::string out;
    for (int row = firstRow; row <= last; ++row) out += LineOf(crt::RowText(row));
    return out;
}

std::string PlainFeed(PlainLine& line, std::string_view bytes) {
    std::string out;
    for (char c : bytes) {
        switch (static_cast<std::uint8_t>(c)) {
            case 7:
                out += '\a';
                break;
            case 8:
                if (line.column > 0) --line.column;
                break;
            case 10:
                out += EndLine(line);
                break;
            case 13:
                line.column = 0;
                break;
            default:
                if (line.column < line.cells.size())
                    line.cells[line.column] = c;
                else
                    line.cells += c;  // the column never passes the line's end
                if (++line.column == static_cast<std::size_t>(crt::Columns)) out += EndLine(line);
                break;
        }
    }
    return out;
}

std::string PlainFlush(PlainLine& line) {
    if (line.cells.empty()) {
        line.column = 0;
        return {};
    }
    return EndLine(line);
}

}  // namespace view
