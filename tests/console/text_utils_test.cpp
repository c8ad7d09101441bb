#include "console/text_utils.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

TEST(TextUtils, NumberToText) {
    EXPECT_EQ(NumberToText(-32768).view(), "-32768");
    EXPECT_EQ(NumberToText(0).view(), "0");
    EXPECT_EQ(NumberToText(7).view(), "7");
}

TEST(TextUtils, UpperAndLowerChangeOnlyAsciiLetters) {
    EXPECT_EQ(UpperText("john o'neil 3 \x81\xE9").view(), "JOHN O'NEIL 3 \x81\xE9");
    EXPECT_EQ(LowerChar('A'), 'a');
    for (char c : std::string("1234!z\x9A")) EXPECT_EQ(LowerChar(c), c);
}

TEST(TextUtils, FileExistsIsFalseForDirectoriesAndMissingFiles) {
    auto dir = std::filesystem::temp_directory_path() / "vexal-fileexists";
    std::filesystem::create_directories(dir / "sub");
    std::ofstream(dir / "there.txt") << "x";
    EXPECT_TRUE(FileExists((dir / "there.txt").string()));
    EXPECT_TRUE(FileExists((dir / "THERE.TXT").string()));  // found whatever its case
    EXPECT_FALSE(FileExists((dir / "sub").string()));
    EXPECT_FALSE(FileExists((dir / "missing.txt").string()));
    std::filesystem::remove_all(dir);
}
