// The text functions, each a table of arguments and results.
#include "appgen/console/text_functions.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// INT32_MIN is the delicate value: its positive counterpart doesn't fit in 32 bits, so a
// conversion that first negates the number would overflow.
TEST(TextFunctions, NumberText) {
    const std::pair<int32_t, const char*> cases[] = {
        {0, "0"}, {-12, "-12"}, {7, "7"}, {1994, "1994"}, {INT32_MAX, "2147483647"}, {INT32_MIN, "-2147483648"}};
    for (auto [value, text] : cases) EXPECT_EQ(appgen::NumberText(value), text);
}

// A count beyond the length gives the whole text, and a count of 0 or an empty text gives an empty
// one.
TEST(TextFunctions, LeftAndRightText) {
    struct Case {
        const char* text;
        uint8_t n;
        const char *left, *right;
    };
    const Case cases[] = {
        {"ABCDE", 3, "ABC", "CDE"}, {"ABCDE", 9, "ABCDE", "ABCDE"}, {"ABCDE", 2, "AB", "DE"},
        {"ABCDE", 5, "ABCDE", "ABCDE"}, {"ABCDE", 0, "", ""}, {"", 3, "", ""},
    };
    for (const Case& c : cases) {
        // The count is a byte, which the stream would print as a character without the cast.
        EXPECT_EQ(appgen::LeftText(c.text, c.n), c.left) << c.text << " " << int(c.n);
        EXPECT_EQ(appgen::RightText(c.text, c.n), c.right) << c.text << " " << int(c.n);
    }
}

TEST(TextFunctions, UpperText) {
    EXPECT_EQ(appgen::UpperText("abc-xyz"), "ABC-XYZ");
    EXPECT_EQ(appgen::UpperText("ansiapp.jdx `{@["), "ANSIAPP.JDX `{@[");  // the neighbours of a-z stay
    EXPECT_EQ(appgen::UpperText("\x84\xA4z"), "\x84\xA4Z");               // as do characters above 127
    const std::string text = "keep";
    // The capitals come only in the returned value; the argument must stay as it was.
    appgen::UpperText(text);
    EXPECT_EQ(text, "keep");
}

// The result is the value modulo 100 with a leading zero: 1994 and 94 both give 94, and 65535
// gives 35.
TEST(TextFunctions, TwoDigits) {
    const std::pair<uint16_t, const char*> cases[] = {
        {7, "07"}, {94, "94"}, {1994, "94"}, {100, "00"}, {0, "00"}, {65535, "35"}, {10, "10"}};
    for (auto [value, text] : cases) EXPECT_EQ(appgen::TwoDigits(value), text) << value;
}

}  // namespace
