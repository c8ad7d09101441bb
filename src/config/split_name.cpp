#include "config/split_name.h"

void SplitName(std::string_view text, bool nulSeparates, CountedText<30>& first, CountedText<30>& last) {
    first.clear();
    last.clear();
    bool seen = false;
    for (char c : text) {
        if (c == ' ' || (nulSeparates && c == '\0')) {
            seen = true;
            continue;
        }
        (seen ? last : first).push_back(c);
    }
}
