// The play screen on the local screen model: header bar, grid, labels, clue lists and answers.
#include "game/board_display.h"

#include "door/door_output.h"
#include "game/game_test_bed.h"
#include "game/logo.h"

namespace {

class BoardDisplay : public GameTestBed {
protected:
    void Load(int puzzle) {
        GameState.CurrentPuzzle = static_cast<std::int16_t>(puzzle);
        DoorClearScreen();
        DrawHeaderBar();
        LoadPuzzle();
    }

    // Fills the list area (rows 4..23) with a marker, so that what a list leaves alone shows.
    static void MarkListArea() {
        for (int row = 4; row <= 23; ++row) DoorWriteAt(1, static_cast<std::uint8_t>(row), std::string(42, '#'));
    }
};

TEST_F(BoardDisplay, HeaderBarHoldsLogoVersionAndLegend) {
    DoorClearScreen();
    DrawHeaderBar();
    for (int row = 1; row <= 3; ++row) EXPECT_EQ(crt::RowText(row).substr(42, 37), LogoLines[row - 1]) << row;
    EXPECT_EQ(RowFrom(4, 1), std::string(58, ' ') + "v1.2");
    EXPECT_EQ(RowFrom(5, 43), "1\xF9\xF9" "Across  2\xF9\xF9" "Down  3\xF9\xF9" "Save  4\xF9\xF9" "Quit");
    const struct {
        int col;
        std::uint8_t colour;
    } colours[] = {{43, 6}, {44, 7}, {45, 7}, {46, 5}, {54, 6}, {57, 5}, {63, 6}, {72, 6}, {75, 5}, {78, 5}};
    for (const auto& c : colours) EXPECT_EQ(ColourAt(c.col, 5), c.colour) << "column " << c.col;
}

TEST_F(BoardDisplay, GridShowsBlocksOnlyWhereTheByteIs1) {
    std::string grid(81, '\0');
    grid[0] = '\x01';   // row 1, column 1
    grid[1] = '\x02';   // row 1, column 2: open
    grid[80] = '\xFF';  // row 9, column 9: open
    grid[72] = '\x01';  // row 9, column 1
    WritePuzzle(2, {}, grid);
    Load(2);
    std::string top = "\xDA";
    for (int c = 1; c <= 8; ++c) top += "\xC4\xC4\xC4\xC2";
    EXPECT_EQ(RowFrom(6, 43), top + "\xC4\xC4\xC4\xBF");
    EXPECT_EQ(crt::RowText(7).substr(42, 9), "\xB3\xDB\xDB\xDB\xB3   \xB3");
    EXPECT_EQ(crt::RowText(23).substr(42, 5), "\xB3\xDB\xDB\xDB\xB3");
    EXPECT_EQ(crt::RowText(23).substr(74, 5), "\xB3   \xB3");
    EXPECT_EQ(crt::RowText(24)[42], '\xC0');
    EXPECT_EQ(crt::RowText(24)[78], '\xD9');
    for (int col = 43; col <= 79; ++col)
        for (int row = 6; row <= 24; ++row) ASSERT_EQ(ColourAt(col, row), 1) << col << "," << row;
}

TEST_F(BoardDisplay, LabelsGoIntoTheLeftColumnOfTheFirstCellAndTheLaterOneStays) {
    WritePuzzle(2, {Clue(1, 1, 1, "x", "Across", "AB"), Clue(0, 1, 1, "y", "Down", "AC"), Clue(1, 9, 9, "z", "Last", "Z")});
    Load(2);
    EXPECT_EQ(At(44, 7), 'y');
    EXPECT_EQ(ColourAt(44, 7), 3);
    EXPECT_EQ(At(76, 23), 'z');
}

TEST_F(BoardDisplay, AcrossListIsDrawnAndTheRestOfTheAreaBlankedIn37Columns) {
    std::vector<ClueRecord> clues;
    for (int k = 0; k < 5; ++k) clues.push_back(Clue(1, k + 1, 1, std::string(1, static_cast<char>('a' + k)), "Clue " + std::to_string(k), "A"));
    clues.push_back(Clue(0, 1, 1, "z", "A down clue", "A"));
    WritePuzzle(2, clues);
    Load(2);
    MarkListArea();
    ListAcross();
    EXPECT_EQ(RowFrom(3, 1, 42), "Across");
    EXPECT_EQ(crt::RowText(4).substr(0, 42), "a - Clue 0" + std::string(32, ' '));
    EXPECT_EQ(ColourAt(1, 4), 3);
    EXPECT_EQ(ColourAt(2, 4), 4);
    EXPECT_EQ(ColourAt(5, 4), 2);
    EXPECT_EQ(RowFrom(8, 1, 42), "e - Clue 4");
    for (int row = 9; row <= 23; ++row) EXPECT_EQ(crt::RowText(row).substr(0, 42), std::string(37, ' ') + "#####") << row;
}

TEST_F(BoardDisplay, DownListCoversTheAcrossHeadingAndListsOnlyDownClues) {
    WritePuzzle(2, {Clue(1, 1, 1, "a", "Across clue", "A"), Clue(0, 1, 1, "b", "Down clue", "A"), Clue(2, 1, 1, "c", "Neither", "A")});
    Load(2);
    EXPECT_EQ(RowFrom(4, 1, 42), "a - Across clue");
    EXPECT_EQ(RowFrom(5, 1, 42), "");
    ListDown();
    EXPECT_EQ(crt::RowText(3).substr(0, 7), "Down   ");
    EXPECT_EQ(RowFrom(4, 1, 42), "b - Down clue");
    EXPECT_EQ(RowFrom(5, 1, 42), "");
}

TEST_F(BoardDisplay, ClueTextsUpTo37CharactersArePaddedTo42Columns) {
    const struct {
        std::size_t length;
        int lastColumnWritten;
    } cases[] = {{0, 42}, {37, 42}, {38, 42}, {39, 43}, {45, 49}};
    for (const auto& c : cases) {
        DoorClearScreen();
        GameState.ClueCount = 1;
        GameState.Clues[0] = Clue(1, 1, 1, "a", std::string(c.length, 'T'), "A");
        DoorWriteAt(1, 4, std::string(60, '#'));
        ListAcross();
        const std::string row = crt::RowText(4);
        EXPECT_EQ(row.find_first_of('#'), static_cast<std::size_t>(c.lastColumnWritten)) << c.length << " characters";
    }
}

TEST_F(BoardDisplay, MoreThan20CluesInOneDirectionStayWithinTheListArea) {
    std::vector<ClueRecord> clues;
    for (int k = 1; k <= 25; ++k) clues.push_back(Clue(1, 1, 1, "a", "Clue " + std::to_string(k), "A"));
    WritePuzzle(2, clues);
    Load(2);
    const std::string logo = crt::RowText(1);
    DoorWriteAt(1, 24, "row 24");
    ListAcross();
    ListDown();
    ListAcross();
    EXPECT_EQ(crt::RowText(1), logo);  // nothing scrolled
    EXPECT_EQ(RowFrom(4, 1, 42), "a - Clue 1");
    EXPECT_EQ(RowFrom(23, 1, 42), "a - Clue 20");
    EXPECT_EQ(RowFrom(24, 1, 42), "row 24");
    EXPECT_EQ(RowFrom(25, 1), "");
}

TEST_F(BoardDisplay, AnswersGoIntoTheMiddleColumnsOfTheirCells) {
    CopyFixturePuzzle(7);
    CopyFixturePuzzle(10);
    Load(7);
    PlaceAnswer(2);  // CHOCOLATE, down from row 1, column 1
    const std::string down = "CHOCOLATE";
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(At(45, 7 + 2 * i), down[static_cast<std::size_t>(i)]) << i;
        EXPECT_EQ(ColourAt(45, 7 + 2 * i), 4);
    }
    PlaceAnswer(1);  // CROSSWORD across row 1 writes over the shared C
    EXPECT_EQ(RowFrom(7, 43), "\xB3" "aC \xB3 R \xB3 O \xB3 S \xB3 S \xB3 W \xB3 O \xB3 R \xB3" "3D \xB3");

    Load(10);
    PlaceAnswer(2);  // TELEPHONE across from column 1 of row 9 ends in column 77
    EXPECT_EQ(At(45, 23), 'T');
    EXPECT_EQ(At(77, 23), 'E');
    PlaceAnswer(1);  // PINEAPPLE down column 9 ends on row 23
    EXPECT_EQ(At(77, 7), 'P');
    EXPECT_EQ(At(77, 23), 'E');
}

TEST_F(BoardDisplay, AnswerOfANeitherDirectionClueIsPlacedAcross) {
    WritePuzzle(2, {Clue(7, 2, 2, "a", "Odd", "XYZ")});
    Load(2);
    PlaceAnswer(1);
    EXPECT_EQ(crt::RowText(9).substr(48, 9), "X \xB3 Y \xB3 Z");
}

}  // namespace
