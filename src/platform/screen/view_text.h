// The screen as plain text, for when the full-screen view has ended: the last picture left on the
// terminal, and the later writes (the termination notice, an error report) as plain lines.
// Both give UTF-8 text with lines ended by "\n".
#pragma once

#include <string>
#include <string_view>

namespace view {

// Rows first..last of the screen model, from the first down to the last row that is not blank;
// each row without its trailing blanks.
std::string ScreenTranscript(int firstRow, int lastRow);

// Writes turned into plain lines as a screen would show them: LF (alone or after CR) ends the
// line, CR alone goes back to the line's start so the text after it overwrites, backspace steps
// back one column, a line that reaches the screen's width wraps, and a bell is passed on as "\a"
// at once. Every other byte is a code page 437 glyph.
struct PlainLine {
    std::string cells;  // code page 437 bytes of the unfinished line
    std::size_t column = 0;
};
// The text to print for these writes: the lines they finished, and bells.
std::string PlainFeed(PlainLine& line, std::string_view bytes);
// The unfinished line, ended (empty when there is none).
std::string PlainFlush(PlainLine& line);

}  // namespace view
