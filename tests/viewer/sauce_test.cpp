// The SAUCE record read from the end of a file through the DOS file services: records that
// ask for iCE colours, records that do not, records the display would show as text, and records
// that are cut or cannot be true.
#include "viewer/sauce.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/sauce.h"
#include "tests/support/scratch_directory.h"

namespace {

using test_support::SauceBytes;
using test_support::SauceRecipe;
using test_support::WithSauce;

// 25 bytes, with escape sequences and a line end as in a real piece. The size checks below count
// from this length.
const std::string kArt = "\x1b[0m\x1b[5;44m bright \x1b[0m\r\n";

// The base recipe of the tests: a record with default fields and bit 0 of the flags set, which
// asks for iCE colours.
SauceRecipe Ice() {
    SauceRecipe r;
    r.flags = 0x01;
    return r;
}

// Applies one change to the base recipe and returns the copy, so each case in the table differs
// from a good record in just what its lambda sets.
template <typename Change>
SauceRecipe IceWith(Change change) {
    SauceRecipe r = Ice();
    change(r);
    return r;
}

class Sauce : public MachineTest {
protected:
    ScratchDirectory scratch{true};
};

// Each file is written and read back, and two answers are compared: whether there is a record at
// all, and whether it asks for iCE colours. The second can be false for a good record, as for a
// RIP script or a bitmap.
TEST_F(Sauce, OnlyASoundRecordOfCharacterArtAsksForIceColours) {
    struct Case {
        const char* name;
        std::string bytes;
        bool record, ice;
    };
    const std::string whole = WithSauce(kArt, Ice());
    // 0x1E sets bits 1 to 4 and leaves bit 0 clear, so a reader that took any set flag for the
    // request would fail that case. The 40000 bytes between end mark and record show that the mark
    // need not be near the record.
    const Case cases[] = {
        {"flag set", whole, true, true},
        {"flag clear", WithSauce(kArt, SauceRecipe{}), true, false},
        {"letter spacing and aspect bits without the flag", WithSauce(kArt, IceWith([](auto& r) { r.flags = 0x1E; })),
         true, false},
        {"flag set behind two comment lines", WithSauce(kArt, IceWith([](auto& r) { r.comments = 2; })), true, true},
        {"an art size of 0, unknown", WithSauce(kArt, IceWith([](auto& r) { r.fileSize = 0; })), true, true},
        {"plain ASCII", WithSauce(kArt, IceWith([](auto& r) { r.fileType = 0; })), true, true},
        {"a RIP script", WithSauce(kArt, IceWith([](auto& r) { r.fileType = 3; })), true, false},
        {"a bitmap's record", WithSauce(kArt, IceWith([](auto& r) { r.dataType = 2; })), true, false},
        {"an end mark early in the art", std::string("\x1a").append(kArt).append(SauceBytes(Ice())), true, true},
        {"an end mark far before the record",
         std::string("\x1a").append(40000, 'x').append(SauceBytes(Ice())), true, true},
        {"no record", kArt, false, false},
        // With no end mark before it the display shows the record as text.
        {"the record and nothing else", SauceBytes(Ice()), false, false},
        {"no end mark", WithSauce(kArt, IceWith([](auto& r) { r.endMark = false; })), false, false},
        {"no end mark before the comments", WithSauce(kArt, IceWith([](auto& r) {
             r.endMark = false;
             r.comments = 2;
         })),
         false, false},
        {"an empty file", "", false, false},
        {"another version", WithSauce(kArt, IceWith([](auto& r) { r.id = "SAUCE01"; })), false, false},
        {"cut at its end", whole.substr(0, whole.size() - 20), false, false},
        {"cut after its name", std::string(kArt).append("\x1a" "SAUCE00"), false, false},
        {"in a file shorter than a record", std::string(1, '\x1a').append(SauceBytes(Ice()), 0, 100), false, false},
        {"an art size past the file", WithSauce(kArt, IceWith([](auto& r) { r.fileSize = 0x7FFFFFFF; })), false,
         false},
        {"an art size one byte more than stands before it",
         WithSauce(kArt, IceWith([&](auto& r) { r.fileSize = static_cast<uint32_t>(kArt.size() + 2); })), false, false},
        {"an art size that leaves no room for its comments",
         WithSauce(kArt, IceWith([&](auto& r) {
             // One comment takes 69 bytes, 5 for COMNT and 64 for the line. Before the record
             // stand 25 of art, 1 end mark and these 69, which is 95; a claimed art size of 27
             // plus 69 needs 96, one too many.
             r.comments = 1;
             r.fileSize = static_cast<uint32_t>(kArt.size() + 2);
         })),
         false, false},
        {"comments that would start before the file",
         std::string(kArt).append("\x1a").append(SauceBytes(IceWith([](auto& r) { r.comments = 255; }))), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(test_support::WriteFile("ART.ANS", c.bytes));
        // The name is given padded, as the file list shows it, while the tests below use plain
        // ART.ANS. Both forms have to reach the same file.
        std::optional<viewer::SauceRecord> record = viewer::ReadSauce("ART     .ANS");
        EXPECT_EQ(record.has_value(), c.record);
        // The && keeps an absent record from being dereferenced, and makes the answer false for a
        // file without one.
        EXPECT_EQ(record && viewer::WantsIceColours(*record), c.ice);
    }
}

TEST_F(Sauce, TheFieldsComeFromTheirPlaces) {
    SauceRecipe recipe = Ice();
    recipe.width = 160;
    // The two bytes differ, so a reader that took them in the wrong order would give 0x3412.
    recipe.lines = 0x1234;
    recipe.comments = 1;
    recipe.flags = 0x13;
    recipe.title = "Night City";
    // The length is given because a string built from the literal alone would end at the first NUL
    // and lose the padding under test.
    recipe.author = std::string("Fenrik\0\0", 8);  // NULs pad it as well as blanks
    recipe.group = "";
    ASSERT_TRUE(test_support::WriteFile("ART.ANS", WithSauce(kArt, recipe)));
    std::optional<viewer::SauceRecord> record = viewer::ReadSauce("ART.ANS");
    ASSERT_TRUE(record);
    EXPECT_EQ(record->title, "Night City");
    EXPECT_EQ(record->author, "Fenrik");
    EXPECT_EQ(record->group, "");
    EXPECT_EQ(record->date, "19960614");
    EXPECT_EQ(record->fileSize, kArt.size());
    EXPECT_EQ(record->dataType, 1);
    EXPECT_EQ(record->fileType, 1);
    EXPECT_EQ(record->width, 160);
    EXPECT_EQ(record->lines, 0x1234);
    EXPECT_EQ(record->comments, 1);
    EXPECT_EQ(record->flags, 0x13);
    EXPECT_EQ(record->commentLines, std::vector<std::string>{"comment line 1"});
    // Reading it opens the file once and leaves nothing open or failed.
    EXPECT_EQ(EventsOf("file"), std::vector<std::string>{"open ART.ANS"});
}

TEST_F(Sauce, TheCommentLinesComeFromTheBlockBeforeTheRecord) {
    struct Case {
        const char* name;
        // Written by hand and apart from the count, so that a case can pair a count with a block
        // that doesn't fit it.
        std::string block;  // between the end mark and the record
        uint8_t count;
        std::vector<std::string> lines;
    };
    // Pads a text to the 64 bytes of a comment line. The text must not be longer than 64, or the
    // unsigned subtraction wraps round.
    auto line = [](std::string text, char pad = ' ') { return text.append(64 - text.size(), pad); };
    // "second" ends in blanks and then NULs, so the trimming has to take both kinds in one go. A
    // block whose mark is wrong costs only the comment lines: the record itself is still returned.
    const Case cases[] = {
        {"none", "", 0, {}},
        {"two, their blanks and NULs trimmed", "COMNT" + line("first") + line("second  ", '\0'), 2, {"first", "second"}},
        {"a blank line kept in its place", "COMNT" + line("") + line("after"), 2, {"", "after"}},
        {"a whole line of 64", "COMNT" + std::string(64, 'x'), 1, {std::string(64, 'x')}},
        {"markup kept as it is", "COMNT" + line("<img src=x onerror=alert(1)>"), 1, {"<img src=x onerror=alert(1)>"}},
        {"a block without its mark", "COMNX" + line("first"), 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SauceRecipe recipe;
        recipe.comments = c.count;
        // Put together without WithSauce, so that the block under test is the only one in the
        // file. The art size is passed on its own and counts neither the end mark nor the block.
        std::string bytes = kArt + "\x1a" + c.block + SauceBytes(recipe, static_cast<uint32_t>(kArt.size()));
        ASSERT_TRUE(test_support::WriteFile("ART.ANS", bytes));
        std::optional<viewer::SauceRecord> record = viewer::ReadSauce("ART.ANS");
        ASSERT_TRUE(record);
        EXPECT_EQ(record->commentLines, c.lines);
    }
}

}  // namespace
