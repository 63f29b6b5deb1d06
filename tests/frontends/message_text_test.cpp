// Names as a message shows them: control bytes and broken UTF-8 as \xNN, a backslash as \\,
// printable text, UTF-8 included, as it is.
#include <gtest/gtest.h>

#include <string>

#include "platform/frontends/message_text.h"

namespace {

using pc::frontends::QuotedForMessage;

// Compares QuotedForMessage with fixed answers, then feeds it all 256 byte values and undoes the
// quoting to show that nothing is lost. Valid UTF-8 passes through unless it encodes a control
// character, and a sequence that is cut, overlong, a surrogate or out of range is written out byte
// by byte. Doubling the backslash is what keeps a typed \x1b apart from a quoted ESC byte.
TEST(QuotedForMessage, ControlBytesAndBrokenUtf8AreWrittenOutAndTheRestStays) {
    struct Case {
        const char* name;
        std::string text, shown;
    };
    const Case cases[] = {
        {"plain text", "PACK07/ART.ZEN", "PACK07/ART.ZEN"},
        {"blanks and quotes", "my 'pack' \"07\"", "my 'pack' \"07\""},
        {"a title sequence", "a\x1b]0;owned\x07z", "a\\x1b]0;owned\\x07z"},
        {"every C0 control", std::string("\x00\x01\x09\x0a\x0d\x1f", 6), "\\x00\\x01\\x09\\x0a\\x0d\\x1f"},
        {"DEL", "a\x7f", "a\\x7f"},
        {"a backslash stays readable and unambiguous", "a\\x1b", "a\\\\x1b"},
        {"two-, three- and four-byte UTF-8", "caf\xc3\xa9 \xe2\x94\x80 \xf0\x9f\x8e\xa8", "caf\xc3\xa9 \xe2\x94\x80 \xf0\x9f\x8e\xa8"},
        {"the C1 controls, which terminals obey", "\xc2\x9b" "2J\xc2\x85", "\\xc2\\x9b2J\\xc2\\x85"},
        {"U+00A0 is no control", "\xc2\xa0", "\xc2\xa0"},
        {"a lone continuation byte", "a\x80z", "a\\x80z"},
        {"a byte of code page 437", "\xc4\xc4", "\\xc4\\xc4"},
        {"a cut sequence at the end", "a\xe2\x94", "a\\xe2\\x94"},
        {"an overlong slash", "\xc0\xaf", "\\xc0\\xaf"},
        {"an overlong three-byte form", "\xe0\x80\xaf", "\\xe0\\x80\\xaf"},
        {"a surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
        {"past U+10FFFF", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
        {"U+10FFFF itself", "\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(QuotedForMessage(c.text), c.shown);
    }
}

// Whatever the bytes, what comes out holds no control byte and reads back to them.
TEST(QuotedForMessage, EveryByteComesOutWithoutAControlAndCanBeReadBack) {
    // In rising order no lead byte is followed by a continuation byte (C2 is followed by C3), so
    // each byte from 0x80 up is a broken sequence and comes out as \xNN.
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    std::string shown = QuotedForMessage(all);
    for (unsigned char c : shown) EXPECT_TRUE(c >= 0x20 && c != 0x7f) << int{c};
    std::string back;
    for (size_t i = 0; i < shown.size(); ++i) {
        if (shown[i] != '\\') {
            back += shown[i];
        } else if (shown[i + 1] == '\\') {
            back += '\\';
            ++i;
        } else {
            // The two hex digits start two places after the backslash. Skipping three here and one
            // in the loop passes all four characters, so \x1b becomes the one byte 0x1B.
            back += static_cast<char>(std::stoi(shown.substr(i + 2, 2), nullptr, 16));
            i += 3;
        }
    }
    EXPECT_EQ(back, all);
}

}  // namespace
