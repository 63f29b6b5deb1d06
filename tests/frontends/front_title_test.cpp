// The titles of the window and the terminal: the program, its pack, the file shown with its
// SAUCE title and author, and no control character from a hostile name or record.
#include <gtest/gtest.h>

#include <string>

#include "platform/frontends/front_title.h"

namespace pc::frontends {
namespace {

// Builds titles from a program name, a pack name and a shown file, and compares the whole string
// each time. The first table settles how the parts are joined and that an empty part drops out
// together with its dash; the second puts control bytes and broken UTF-8 into the file name and
// the record's title. The cases share no state, so a new rule needs just a new row.
TEST(FrontTitle, NamesTheProgramThePackAndWhatIsShown) {
    struct Case {
        const char* name;
        std::string pack;
        machine::ShownFile shown;
        std::string want;
    };
    const Case cases[] = {
        {"a piece with title and author", "zento-07.zip", {"CITY.ZEN", "Night City", "Fenrik"},
         "morvanti \u2014 zento-07.zip \u2014 CITY.ZEN \u2014 Night City by Fenrik"},
        {"nothing shown", "zento-07.zip", {}, "morvanti \u2014 zento-07.zip"},
        {"a picture without a record", "pack", {"Long Name.gif", "", ""}, "morvanti \u2014 pack \u2014 Long Name.gif"},
        {"a title alone", "pack", {"A.ANS", "Dawn  ", ""}, "morvanti \u2014 pack \u2014 A.ANS \u2014 Dawn"},
        {"an author alone", "pack", {"A.ANS", "", "Fenrik"}, "morvanti \u2014 pack \u2014 A.ANS \u2014 by Fenrik"},
        {"no pack name", "", {}, "morvanti"},
        {"code page 437 text as UTF-8", "pack", {"A.ANS", "Caf\x82 \xB0\xB1\xB2", "J\x94rg"},
         "morvanti \u2014 pack \u2014 A.ANS \u2014 Caf\u00e9 \u2591\u2592\u2593 by J\u00f6rg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FrontTitle("morvanti", c.pack, c.shown), c.want);
    }
}

// The file name is read as UTF-8, so a byte that fits no sequence turns into U+FFFD: E2 80, a
// blank and C0 9B give two marks, the blank and two marks. The record's title is code page 437 and
// has its control bytes dropped.
TEST(FrontTitle, NoControlCharacterOfANameOrARecordGetsIn) {
    struct Case {
        const char* name;
        std::string hostName, sauceTitle, want;
    };
    const Case cases[] = {
        {"ESC and BEL that would end the title", "ev\x1b]2;owned\x07il.ans", "", "ev]2;ownedil.ans"},
        {"the 8-bit string terminator and CSI as bytes", "a\x9c\x9b" "b.ans", "", "a\uFFFD\uFFFDb.ans"},
        {"C1 controls as UTF-8", "a\xC2\x9C\xC2\x9B" "b.ans", "", "ab.ans"},
        {"DEL, tab and newline", "a\x7F\t\nb.ans", "", "ab.ans"},
        {"a cut and an overlong sequence", "a\xE2\x80 \xC0\x9B" "b", "", "a\uFFFD\uFFFD \uFFFD\uFFFDb"},
        {"control bytes of the record left out, not shown as glyphs", "A.ANS", "x\x1b\x07\x01y", "A.ANS \u2014 xy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string title = FrontTitle("p", "", {c.hostName, c.sauceTitle, ""});
        EXPECT_EQ(title, "p \u2014 " + c.want);
        // Without the cast a signed char would make the dash's UTF-8 bytes negative, and they
        // would count as below 0x20.
        for (char ch : title) EXPECT_FALSE(static_cast<uint8_t>(ch) < 0x20 || ch == 0x7F);
    }
}

}  // namespace
}  // namespace pc::frontends
