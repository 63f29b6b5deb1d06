/*
 * Small text helpers that return new strings and leave their arguments unchanged.
 */
#include "appgen/console/text_functions.h"

namespace appgen {

std::string NumberText(int32_t value) { return std::to_string(value); }

std::string LeftText(std::string_view text, uint8_t n) { return std::string(text.substr(0, n)); }

std::string RightText(std::string_view text, uint8_t n) {
    // The size test comes first because size minus n is unsigned and would wrap for a text shorter
    // than n.
    return std::string(text.size() <= n ? text : text.substr(text.size() - n));
}

std::string UpperText(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string TwoDigits(uint16_t value) {
    // Only the last two digits are kept: 1994 gives 94 and 7 gives 07.
    const char digits[] = {static_cast<char>('0' + value / 10 % 10), static_cast<char>('0' + value % 10)};
    return std::string(digits, 2);
}

}  // namespace appgen
