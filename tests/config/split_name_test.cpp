#include "config/split_name.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct NameCase {
    std::string text;
    bool nulSeparates;
    const char* first;
    const char* last;
};

TEST(SplitName, FirstWordIsTheFirstNameAndTheRestRunsTogether) {
    const NameCase cases[] = {
        {"JOHN VAN DYKE", false, "JOHN", "VANDYKE"},
        {"Ann Marie Smith", false, "Ann", "MarieSmith"},
        {"MARY", false, "MARY", ""},
        {"  LEADING SPACES", false, "", "LEADINGSPACES"},
        {"JOHN   SMITH   ", false, "JOHN", "SMITH"},
        {"", false, "", ""},
        {std::string("JOHN\0SMITH", 10), true, "JOHN", "SMITH"},
        {std::string("JOHN SMITH\0\0\0", 13), true, "JOHN", "SMITH"},
        {"TAB\tIS PART", false, "TAB\tIS", "PART"},
    };
    for (const NameCase& c : cases) {
        CountedText<30> first{"old"}, last{"old"};
        SplitName(c.text, c.nulSeparates, first, last);
        EXPECT_EQ(first.view(), c.first) << c.text;
        EXPECT_EQ(last.view(), c.last) << c.text;
    }
}

TEST(SplitName, WithoutTheNulRuleANulIsPartOfTheName) {
    CountedText<30> first, last;
    const std::string name("JOHN\0SMITH", 10);
    SplitName(name, false, first, last);
    EXPECT_EQ(first.view(), name);
    EXPECT_TRUE(last.empty());
}

TEST(SplitName, LongNamesAreCutToTheFieldSize) {
    CountedText<30> first, last;
    SplitName(std::string(40, 'A') + " " + std::string(40, 'B'), false, first, last);
    EXPECT_EQ(first.view(), std::string(30, 'A'));
    EXPECT_EQ(last.view(), std::string(30, 'B'));
}

}  // namespace
