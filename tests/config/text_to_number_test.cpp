#include "config/text_to_number.h"

#include <gtest/gtest.h>

namespace {

struct NumberCase {
    const char* text;
    std::int32_t value;
    bool ok;
};

TEST(TextToNumber, ConvertsOnlyWhatIsWhollyANumber) {
    const NumberCase cases[] = {
        {"2400", 2400, true},
        {"   2400", 2400, true},
        {"2400 ", 0, false},  // trailing spaces do not belong to the number
        {"$ff", 255, true},
        {"$FF", 255, true},
        {"-$10", -16, true},
        {"-5", -5, true},
        {"+7", 7, true},
        {"", 0, false},
        {"   ", 0, false},
        {"-", 0, false},
        {"$", 0, false},
        {"12.5", 0, false},
        {"1 2", 0, false},
        {"\t5", 0, false},  // only spaces are skipped
        {"ff", 0, false},
        {"2147483647", 2147483647, true},
        {"-2147483648", -2147483647 - 1, true},
        {"2147483648", 0, false},
        {"$7FFFFFFF", 2147483647, true},
        {"$80000000", 0, false},
        {"99999999999999999999999999", 0, false},
        {"0000000000000000000000000042", 42, true},
    };
    for (const NumberCase& c : cases) {
        NumberResult r = TextToNumber(c.text);
        EXPECT_EQ(r.value, c.value) << '"' << c.text << '"';
        EXPECT_EQ(r.ok, c.ok) << '"' << c.text << '"';
    }
}

}  // namespace
