#include "door/sysop_chat.h"

#include <array>
#include <deque>

#include "door/door_colours.h"
#include "door/door_input.h"
#include "door/door_output.h"
#include "support/door_test_bed.h"

namespace {

constexpr std::uint8_t ScanF2 = 60;
const std::string Prompt = "\xAF";
const std::string Banner = " The SYSOP wants to chat with you.       [ESC] to exit.";

// What the caller receives when the chat opens and when it closes.
const std::string Opening = "\x1b[19;1f\x1b[30;43m" + Banner + "\x1b[K\x1b[0m" +
                            "\x1b[20;1f\x1b[K\x1b[21;1f\x1b[K\x1b[22;1f\x1b[K\x1b[23;1f\x1b[K\x1b[24;1f\x1b[K" +
                            "\x1b[20;1f" + Prompt + "\x1b[1;36m";
const std::string ClearArea = "\x1b[19;1f\x1b[K\x1b[20;1f\x1b[K\x1b[21;1f\x1b[K\x1b[22;1f\x1b[K\x1b[23;1f\x1b[K"
                              "\x1b[24;1f\x1b[K";

// Keys from both sides in a set order, one step every few seconds of the fake clock, so that
// each step has been taken before the next arrives (a local key and a caller character in the
// same pass would lose the caller's). A look step copies the screen while the chat is open.
enum class From { Sysop, Caller, Look };
struct Step {
    From from;
    std::string keys;
};
std::deque<Step> steps;
std::uint64_t nextStepAt = 0;

struct Screen {
    std::array<std::string, 26> rows;
    std::array<std::array<std::uint8_t, 81>, 26> attrs{};
    int x = 0, y = 0;
};
Screen seen;

void FeedSteps(line::Line& l) {
    if (steps.empty() || systime::Milliseconds() < nextStepAt) return;
    const Step step = steps.front();
    steps.pop_front();
    nextStepAt = systime::Milliseconds() + 5000;
    switch (step.from) {
        case From::Sysop:
            keyboard::Push(step.keys);
            break;
        case From::Caller:
            line::LoopbackInject(l, step.keys);
            break;
        case From::Look:
            for (int row = 1; row <= 25; ++row) {
                seen.rows[row] = crt::RowText(row);
                seen.rows[row].erase(seen.rows[row].find_last_not_of(' ') + 1);
                for (int col = 1; col <= 80; ++col) seen.attrs[row][col] = crt::CellAt(col, row).attr;
            }
            seen.x = crt::WhereX();
            seen.y = crt::WhereY();
            nextStepAt = 0;
            break;
    }
}

class SysopChatTest : public DoorTestBed {
protected:
    void SetUp() override {
        DoorTestBed::SetUp();
        CallerInfo.StatusLine = false;
        RemoteCaller();
        steps.clear();
        seen = Screen{};
        caller->onService = FeedSteps;
    }

    // The sysop presses F2 in a key wait; the script is played, the screen looked at, and the
    // sysop's ESC ends the chat. Answers the key that the interrupted key read returned.
    char Chat(std::initializer_list<Step> script, bool endWithEsc = true) {
        cursorBefore = "\x1b[" + std::to_string(crt::WhereY()) + ";" + std::to_string(crt::WhereX()) + "f";
        keyboard::PushExtended(ScanF2);
        steps.assign(script);
        steps.push_back({From::Look, ""});
        if (endWithEsc) steps.push_back({From::Sysop, "\x1b"});
        nextStepAt = systime::Milliseconds() + 5000;
        char key = 0;
        DoorReadKey(key);
        return key;
    }
    char SysopTypes(const std::string& keys) { return Chat({{From::Sysop, keys}}); }

    std::string cursorBefore;

    // What the caller received between the opening of the chat and its closing, which puts the
    // cursor back where it was (the area was blank: nothing else is drawn again).
    std::string Typed() {
        std::string sent = Sent();
        const std::string closing = "\x1b[0m" + ClearArea + cursorBefore;
        EXPECT_EQ(sent.substr(0, Opening.size()), Opening);
        if (sent.size() < Opening.size() + closing.size()) return "";
        EXPECT_EQ(sent.substr(sent.size() - closing.size()), closing);
        return sent.substr(Opening.size(), sent.size() - Opening.size() - closing.size());
    }
};

TEST_F(SysopChatTest, OpensTheAreaAndTheInterruptedKeyReadReturnsThree) {
    EXPECT_EQ(SysopTypes("hi"), 3);
    EXPECT_EQ(seen.rows[19], Banner);
    EXPECT_EQ(seen.attrs[19][1], 0x60);  // black on brown
    EXPECT_EQ(seen.attrs[19][80], 0x60);
    EXPECT_EQ(seen.rows[20], Prompt + "hi");
    EXPECT_EQ(seen.attrs[20][2], 0x0B);  // light cyan
    EXPECT_EQ(seen.rows[22], "");
    EXPECT_EQ(Typed(), "hi\x1b");
    EXPECT_FALSE(DoorState.InChat);
    for (int row = 19; row <= 24; ++row) EXPECT_EQ(RowFrom(row, 1), "") << row;
    EXPECT_EQ(DoorState.CurFg, 7);
    EXPECT_EQ(DoorState.CurBg, 0);
}

// What the chat area covered comes back on both screens, in its colours, with the cursor and the
// colour in force: here a chat opened in the middle of an answer field.
TEST_F(SysopChatTest, TheScreenUnderTheChatIsPutBack) {
    crt::Window(1, 1, 80, 24);
    DoorSetColour(1, 0);
    for (int row = 19; row <= 24; ++row) DoorWriteAt(43, static_cast<std::uint8_t>(row), std::string(37, row % 2 ? '|' : '-'));
    DoorSetColour(24 + 4, 0);  // blinking bright red
    DoorWriteAt(5, 19, "blink");
    DoorSetColour(5, 0);
    DoorWriteAt(3, 22, "Enter your answer BO : ");
    DoorSetColour(7, 1);
    DoorWrite("ab       \b\b\b\b\b\b\b");
    std::array<std::array<crt::Cell, 81>, 25> before{};
    for (int row = 19; row <= 24; ++row)
        for (int col = 1; col <= 80; ++col) before[row][col] = crt::CellAt(col, row);
    Sent();
    EXPECT_EQ(SysopTypes("hello\rthere"), 3);
    for (int row = 19; row <= 24; ++row)
        for (int col = 1; col <= 80; ++col) {
            EXPECT_EQ(crt::CellAt(col, row).ch, before[row][col].ch) << col << "," << row;
            EXPECT_EQ(crt::CellAt(col, row).attr, before[row][col].attr) << col << "," << row;
        }
    EXPECT_EQ(crt::WhereX(), 28);
    EXPECT_EQ(crt::WhereY(), 22);
    EXPECT_EQ(DoorState.CurFg, 7);
    EXPECT_EQ(DoorState.CurBg, 1);
    const std::string sent = Sent();
    const std::string afterChat = sent.substr(sent.rfind(ClearArea) + ClearArea.size());
    EXPECT_EQ(afterChat.substr(0, 25), "\x1b[19;1f    \x1b[1;5;31mblink");  // from the grey of the clear
    EXPECT_EQ(afterChat.substr(afterChat.size() - 8), "\x1b[22;28f");
}

TEST_F(SysopChatTest, TheSysopTypesInLightCyanAndTheCallerInYellow) {
    Chat({{From::Sysop, "a"}, {From::Caller, "bc"}, {From::Sysop, "d"}});
    EXPECT_EQ(seen.rows[20], Prompt + "abcd");
    const std::uint8_t attrs[] = {0x0B, 0x0E, 0x0E, 0x0B};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(seen.attrs[20][2 + i], attrs[i]) << i;
    EXPECT_EQ(Typed(), "a\x1b[33mbc\x1b[36md\x1b");
}

TEST_F(SysopChatTest, TheCallersEscEndsTheChatToo) {
    EXPECT_EQ(Chat({{From::Caller, "ok\x1b"}}, false), 3);
    EXPECT_EQ(Typed(), "\x1b[33mok\x1b");
    EXPECT_TRUE(DoorState.LastKeyRemote);
}

TEST_F(SysopChatTest, TheCallersCursorKeysDoNotEndTheChat) {
    Chat({{From::Caller, "a\x1b[Ab\x1bOPc"}});
    EXPECT_EQ(seen.rows[20], Prompt + "abc");
}

TEST_F(SysopChatTest, InALocalRunEverythingIsLightCyan) {
    CallerInfo.LocalMode = true;
    EXPECT_EQ(SysopTypes("ab"), 3);
    EXPECT_EQ(seen.rows[20], Prompt + "ab");
    EXPECT_EQ(seen.attrs[20][2], 0x0B);
    EXPECT_EQ(seen.attrs[20][3], 0x0B);
    EXPECT_EQ(Sent(), "");
}

TEST_F(SysopChatTest, BackspaceErasesOnBothScreens) {
    SysopTypes("ab\bc");
    EXPECT_EQ(seen.rows[20], Prompt + "ac");
    EXPECT_EQ(Typed(), "ab\b \bc\x1b");
}

TEST_F(SysopChatTest, AWordAcrossColumn75MovesToTheNextLine) {
    SysopTypes(std::string(70, 'x') + " hello");
    EXPECT_EQ(seen.rows[20], Prompt + std::string(70, 'x'));
    EXPECT_EQ(seen.rows[21], "hello");  // a line continued by the wrap has no prompt
    EXPECT_EQ(Typed(), std::string(70, 'x') + " hel\b \b\b \b\b \b\r\nhello\x1b");
}

TEST_F(SysopChatTest, AFullLineWithoutABlankBreaksWithoutCarryingAnything) {
    SysopTypes(std::string(74, 'y') + "z");
    EXPECT_EQ(seen.rows[20], Prompt + std::string(74, 'y'));
    EXPECT_EQ(seen.rows[21], "z");
    EXPECT_EQ(Typed(), std::string(74, 'y') + "\r\nz\x1b");
}

TEST_F(SysopChatTest, AWordLongerThanALineIsCarriedOnceThenBroken) {
    // Carried to row 21 at the first wrap; row 21 then has no blank, so its end breaks the word.
    SysopTypes(std::string(70, 'x') + " " + std::string(80, 'w'));
    EXPECT_EQ(seen.rows[21], std::string(75, 'w'));
    EXPECT_EQ(seen.rows[22], std::string(5, 'w'));
}

TEST_F(SysopChatTest, EnterMovesDownAndReusesTheHalvesOfTheArea) {
    // Enter on row 21 clears the bottom half before the text enters it; Enter on row 24 clears
    // the top half and goes on at its first row, after a prompt.
    SysopTypes("a\rb\rc\rd\re\rf");
    EXPECT_EQ(seen.rows[19], Prompt + "f");
    EXPECT_EQ(seen.rows[20], "");
    EXPECT_EQ(seen.rows[21], "");
    EXPECT_EQ(seen.rows[22], Prompt + "c");
    EXPECT_EQ(seen.rows[23], Prompt + "d");
    EXPECT_EQ(seen.rows[24], Prompt + "e");
    const std::string clearBottom = "\x1b[22;1f\x1b[K\x1b[23;1f\x1b[K\x1b[24;1f\x1b[K\x1b[22;1f";
    const std::string clearTop = "\x1b[19;1f\x1b[K\x1b[20;1f\x1b[K\x1b[21;1f\x1b[K\x1b[19;1f";
    EXPECT_EQ(Typed(), "a\r\n" + Prompt + "b\r\n" + clearBottom + Prompt + "c\r\n" + Prompt + "d\r\n" + Prompt +
                           "e\r" + clearTop + Prompt + "f\x1b");

    // Back down from the top half: entering row 22 clears the bottom half again.
    SysopTypes("a\rb\rc\rd\re\r1\r2\r3\r");
    EXPECT_EQ(seen.rows[19], Prompt + "1");
    EXPECT_EQ(seen.rows[21], Prompt + "3");
    EXPECT_EQ(seen.rows[22], Prompt);
    EXPECT_EQ(seen.rows[23], "");
    EXPECT_EQ(seen.rows[24], "");
}

TEST_F(SysopChatTest, AWrapOnRow24ContinuesInTheTopHalf) {
    SysopTypes("a\rb\rc\rd\r" + std::string(70, 'x') + " hello");
    EXPECT_EQ(seen.rows[24], Prompt + std::string(70, 'x'));
    EXPECT_EQ(seen.rows[19], Prompt + "hello");
    EXPECT_EQ(seen.rows[20], "");
    EXPECT_EQ(seen.y, 19);
}

TEST_F(SysopChatTest, F2InsideTheChatDoesNothing) {
    keyboard::PushExtended(ScanF2);
    Chat({{From::Sysop, "a"}, {From::Sysop, ""}, {From::Sysop, "b"}});
    EXPECT_EQ(seen.rows[20], Prompt + "ab");
}

}  // namespace
