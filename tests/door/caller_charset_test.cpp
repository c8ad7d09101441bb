// Code page 437 or UTF-8 found out during the start-up queries, with a terminal on the loopback
// that answers the cursor position query as each kind of terminal would.
#include "door/caller_charset.h"

#include "door/door_output.h"
#include "door/rip_detection.h"
#include "support/door_test_bed.h"

namespace {

const std::string Probed = "\x1b[0;30m\r\n\x1b[!\x1b[c\r\xE2\x94\x80\x1b[6n\r\x1b[K\r\n";

// The caller's terminal: at the cursor query it reports the column it stands at, counting from
// the last CR each byte as a character (code page 437) or each UTF-8 character as one. CTerm
// also answers the attributes query as SyncTERM does.
struct Terminal {
    bool utf8 = false;
    bool cterm = false;
    bool answered = false;
};
Terminal terminal;

// What the chip has sent is on its way to the terminal, whether or not the line has handed it to
// the host yet: the terminal answers the query as soon as it is on the line.
void Answer(line::Line& l) {
    if (terminal.answered) return;
    const std::string seen = l.sent + l.out;
    const std::size_t query = seen.find("\x1b[6n");
    if (query == std::string::npos) return;
    int column = 1;
    for (std::size_t i = seen.rfind('\r', query) + 1; i < query; ++i)
        if (!terminal.utf8 || (static_cast<unsigned char>(seen[i]) & 0xC0) != 0x80) ++column;
    if (terminal.cterm) line::LoopbackInject(l, "\x1b[=67;84;101;114;109;1;316c");
    line::LoopbackInject(l, "\x1b[3;" + std::to_string(column) + "R");
    terminal.answered = true;
}

class CallerCharset : public DoorTestBed {
protected:
    void SetUp() override {
        DoorTestBed::SetUp();
        RemoteCaller();
        CallerInfo.Utf8Auto = true;
        terminal = Terminal{};
        caller->onService = Answer;
    }

    // The start-up queries and their finding; how long they took.
    std::uint64_t Settle() {
        const std::uint64_t start = systime::Milliseconds();
        DetectRip();
        SettleCallerCharset();
        return systime::Milliseconds() - start;
    }

    // What a line-drawing character of the door reaches the caller as.
    std::string Drawn() {
        Sent();
        SendToPort("\xC4");
        return Sent();
    }
};

TEST_F(CallerCharset, EachTerminalGetsWhatItShowsWithinTheWaitTheQueriesHaveAnyway) {
    struct Case {
        Terminal terminal;
        bool utf8;
        std::string drawn;
    } cases[] = {
        {{.utf8 = true}, true, "\xE2\x94\x80"},
        {{.utf8 = false}, false, "\xC4"},
        {{.utf8 = true, .cterm = true}, false, "\xC4"},  // SyncTERM is code page 437 whatever it reports
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.drawn);
        terminal = c.terminal;
        DoorState.CallerKeys = {};
        CallerInfo.Utf8Caller = false;
        line::SetUtf8(*caller, false);
        EXPECT_LE(Settle(), 2u * 2);  // as without UTF8 AUTO: the answer ends the wait
        EXPECT_EQ(Sent(), Probed);
        EXPECT_EQ(CallerInfo.Utf8Caller, c.utf8);
        EXPECT_EQ(Drawn(), c.drawn);
    }
}

TEST_F(CallerCharset, ATerminalThatAnswersNothingGetsCodePage437) {
    caller->onService = nullptr;
    EXPECT_EQ(Settle(), 222u + 667 * 2);
    EXPECT_FALSE(CallerInfo.Utf8Caller);
    EXPECT_EQ(Drawn(), "\xC4");
}

TEST_F(CallerCharset, WithoutUtf8AutoTheQueriesAndTheCharactersStayAsTheyWere) {
    for (bool utf8 : {false, true}) {  // no UTF8 line, and UTF8 alone
        CallerInfo.Utf8Auto = false;
        CallerInfo.Utf8Caller = utf8;
        pc::ComLine(1).utf8 = utf8;
        terminal = Terminal{.utf8 = !utf8};
        DoorState.CallerKeys = {};
        Settle();
        EXPECT_EQ(Sent(), "\x1b[0;30m\r\n\x1b[!\x1b[c\x1b[6n\r\n");
        EXPECT_EQ(CallerInfo.Utf8Caller, utf8);
        EXPECT_EQ(Drawn(), utf8 ? "\xE2\x94\x80" : "\xC4");
    }
}

TEST_F(CallerCharset, TheCursorDecidesAndATerminalTypeSettlesWhatItLeavesOpen) {
    auto answers = [](int column, bool cterm = false) {
        TerminalAnswers a;
        a.CursorReported = column != 0;
        a.CursorColumn = static_cast<std::uint16_t>(column);
        a.CTerm = cterm;
        return a;
    };
    struct Case {
        TerminalAnswers answers;
        const char* type;
        bool utf8;
    } cases[] = {
        {answers(2), "", true},
        {answers(4), "", false},
        {answers(2, true), "", false},
        {answers(2), "SYNCTERM", true},           // the cursor has it
        {answers(4), "XTERM-256COLOR", false},    // the cursor has it
        {answers(0), "XTERM-256COLOR", true},     // no report
        {answers(3), "screen.xterm-256color", true},  // a wide box character
        {answers(0), "xterm", true},
        {answers(0), "ANSI", false},
        {answers(0), "syncterm", false},
        {answers(0), "", false},
        {answers(1), "", false},
        {answers(0, true), "XTERM", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TerminalShowsUtf8(c.answers, c.type), c.utf8)
            << c.answers.CursorColumn << " " << c.answers.CTerm << " " << c.type;
}

}  // namespace
