// The main menu: the selected puzzle and its reset on every redraw, the number prompt, and the
// resume key.
#include "game/menu.h"

#include "game/game_test_bed.h"

#include <functional>

namespace {

class Menu : public GameTestBed {
protected:
    void SetUp() override {
        GameTestBed::SetUp();
        CopyFixturePuzzle(7);
    }

    static std::string SelectionLine() { return RowFrom(20, 4); }

    static std::string Screen() {
        std::string all;
        for (int row = 1; row <= crt::Rows; ++row) all += crt::RowText(row);
        return all;
    }
};

TEST_F(Menu, ChoiceHoldsUntilTheNextRedraw) {
    WritePuzzle(12, {Clue(1, 1, 1, "q", "Twelve", "TWELVE")});
    keyboard::Push("3");
    keyboard::Push("12\r");
    keyboard::Push("1");  // plays puzzle 12
    keyboard::Push("4");
    keyboard::Push("5");
    MenuLoop();
    EXPECT_EQ(GameState.Labels.view(), "q");
    EXPECT_EQ(GameState.CurrentPuzzle, 1);
    EXPECT_EQ(SelectionLine(), "Current selectected puzzle : 1");
}

TEST_F(Menu, PlayingASelectedPuzzleWhoseFilesAreGoneIsRefusedAsChoosingItIs) {
    // Puzzle 1, which every redraw selects, is not in this game directory; 7 is.
    RemoteCaller();
    keyboard::Push("1");
    keyboard::Push("3");
    keyboard::Push("7\r");
    keyboard::Push("1");  // plays puzzle 7
    keyboard::Push("4");
    keyboard::Push("5");
    EXPECT_EQ(EndStatus([] { MenuLoop(); }), -1);  // no run-time error
    const std::string sent = Sent();
    const std::size_t refused = sent.find("Selected puzzle 1 does not seem to exist!   ");
    ASSERT_NE(refused, std::string::npos);
    EXPECT_LT(refused, sent.find("Enter Puzzle Number between 1..50 : "));  // still in the menu
    EXPECT_EQ(speaker::Recorded(),
              (std::vector<speaker::Tone>{{1000, 250}, {0, 250}, {800, 250}, {0, 250}, {1000, 250}, {0, 250}}));
    EXPECT_GT(GameState.ClueCount, 0);  // puzzle 7 was played after it
    EXPECT_EQ(SelectionLine(), "Current selectected puzzle : 1");
}

TEST_F(Menu, WhatWaitsForTheFirstMenuRunsOnceThatMenuIsOnTheCallersLineBeforeTheSysopsScreenIsDrawn) {
    RemoteCaller();
    keyboard::Push("4");  // the about screen, and the menu again after it
    keyboard::Push("\r");
    keyboard::Push("5");
    // A source of the idle wait added as the sysop's screen adds its own: prepared means drawn.
    static int screenDraws;
    screenDraws = 0;
    events::Add(events::Source{nullptr, [](void*, short*) {
                                   ++screenDraws;
                                   return -1;
                               }});
    // What the line has written to the host by then, without a flush of the test's own.
    static line::Line* line;
    static int calls;
    static int drawsBefore;
    static std::string sentBefore;
    line = caller;
    calls = 0;
    sentBefore.clear();
    MenuLoop([] {
        ++calls;
        sentBefore = line::LoopbackTakeSent(*line);
        drawsBefore = screenDraws;
    });
    EXPECT_EQ(calls, 1);
    EXPECT_NE(sentBefore.find("5 - Quit back to "), std::string::npos);
    // Left for the first key wait, which draws the status line first.
    EXPECT_EQ(drawsBefore, 0);
}

TEST_F(Menu, NumberPromptTakesTheNumberIn8BitsAndRepeatsOutsideTheRange) {
    const struct {
        const char* typed;
        int puzzle;
    } cases[] = {{"7\r", 7}, {"263\r", 7}, {"0\r51\r\r7\r", 7}, {"9\r", 1}};
    for (const auto& c : cases) {
        ResetGameState();
        speaker::Reset();
        speaker::UseRecorder();
        DrawMenuScreen();
        keyboard::Push(c.typed);
        ChoosePuzzle();
        EXPECT_TRUE(keyboard::ScriptEmpty()) << c.typed;
        EXPECT_EQ(GameState.CurrentPuzzle, c.puzzle) << c.typed;
        EXPECT_EQ(crt::RowText(20).substr(3, 52), "Current selectected puzzle : " + std::to_string(c.puzzle) + std::string(22, ' '))
            << c.typed;
    }
    // The missing puzzle 9 was refused with its three tones.
    EXPECT_EQ(speaker::Recorded(),
              (std::vector<speaker::Tone>{{1000, 250}, {0, 250}, {800, 250}, {0, 250}, {1000, 250}, {0, 250}}));
}

TEST_F(Menu, OtherKeysLeaveTheMenuAsItIs) {
    DrawMenuScreen();
    const std::string before = Screen();
    keyboard::Push("xX06!");
    keyboard::PushExtended(keyboard::ScanF1 + 5);
    keyboard::Push("5");
    MenuLoop();
    EXPECT_EQ(Screen(), before);
}

TEST_F(Menu, ResumeKeyDoesNothingWithoutTheCallersSavedGame) {
    DrawMenuScreen();
    const std::string before = Screen();
    keyboard::Push("2");  // no save file
    keyboard::Push("5");
    MenuLoop();
    WriteBytes("VEXAL.SAV", SaveBytesOf(SaveOf("JOHN SMITH", 7, {1})));
    keyboard::Push("25");
    MenuLoop();
    EXPECT_EQ(Screen(), before);
}

TEST_F(Menu, WithNotesTheResumeKeySaysThereIsNoSavedGameUntilTheNextKey) {
    const std::string note = "\x1b[22;3fYou have no saved game.";
    const std::string wipe = "\x1b[22;3f" + std::string(23, ' ');
    RemoteCaller();
    CallerInfo.CallerNotes = true;
    DrawMenuScreen();
    const std::string before = Screen();
    for (const char* save : {"", "another caller's"}) {
        SCOPED_TRACE(save);
        if (*save) WriteBytes("VEXAL.SAV", SaveBytesOf(SaveOf("JOHN SMITH", 7, {1})));
        Sent();
        keyboard::Push("2");
        keyboard::Push("5");
        MenuLoop();
        const std::string sent = Sent();
        ASSERT_NE(sent.find(note), std::string::npos);
        EXPECT_NE(sent.find(wipe, sent.find(note)), std::string::npos);
        EXPECT_EQ(Screen(), before);
    }
}

TEST_F(Menu, ResumeKeyPlaysTheSavedGameAndComesBackToPuzzle1) {
    WriteBytes("VEXAL.SAV", SaveBytesOf(SaveOf("MARY SMITH", 7, {4})));
    keyboard::Push("2");
    keyboard::Push("b");  // the restored game is played: answering OAK again
    keyboard::Push("oak\r");
    keyboard::Push("4");
    keyboard::Push("5");
    MenuLoop();
    EXPECT_EQ(GameState.Clues[3].Solved, 1);
    EXPECT_EQ(Sounded(), Repeated(RightTune(), 2));
    EXPECT_EQ(SelectionLine(), "Current selectected puzzle : 1");
}

TEST_F(Menu, APuzzleWithAFileMissingOrUnreadableIsRefusedAndTheMenuStays) {
    // The puzzle choice and the resume test both files; a taken-away puzzle never ends the run.
    const struct {
        const char* why;
        std::function<void()> breakPuzzle;
    } cases[] = {
        {"clue file missing", [] { std::filesystem::remove("vexal7.dat"); }},
        {"grid file missing", [] { std::filesystem::remove("vexal7.ix"); }},
        {"grid file short", [] { WriteBytes("vexal7.ix", "only a piece of a grid"); }},
        {"clue file a directory", [] {
             std::filesystem::remove("vexal7.dat");
             std::filesystem::create_directory("vexal7.dat");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        std::filesystem::remove_all("vexal7.dat");
        CopyFixturePuzzle(7);
        c.breakPuzzle();
        ResetGameState();
        speaker::Reset();
        speaker::UseRecorder();
        WriteBytes("VEXAL.SAV", SaveBytesOf(SaveOf("MARY SMITH", 7, {4})));

        DrawMenuScreen();
        keyboard::Push("3");
        keyboard::Push("7\r");
        keyboard::Push("2");
        keyboard::Push("5");
        MenuLoop();
        EXPECT_EQ(GameState.CurrentPuzzle, 1);
        EXPECT_TRUE(ScreenShows("1 - Play Vexal!"));
        EXPECT_EQ(SelectionLine(), "Current selectected puzzle : 1");
        // Both refusals sound the three tones.
        EXPECT_EQ(speaker::Recorded().size(), 12u);
    }
}

TEST_F(Menu, TheResumeRefusalSaysWhichPuzzleIsGone) {
    RemoteCaller();
    WriteBytes("VEXAL.SAV", SaveBytesOf(SaveOf("MARY SMITH", 12, {1})));
    DrawMenuScreen();
    keyboard::Push("2");
    keyboard::Push("5");
    MenuLoop();
    // The refusal stood on the prompt row until the selection came back over it.
    EXPECT_EQ(RowFrom(20, 4), "Current selectected puzzle : 1");
    EXPECT_NE(Sent().find("\x1b[20;4fSaved puzzle 12 is not available!"), std::string::npos);
}

}  // namespace
