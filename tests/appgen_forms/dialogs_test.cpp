// The yes/no dialogs, the abbreviation prompt and the notice.
#include <gtest/gtest.h>

#include "appgen/console/screen_stack.h"
#include "appgen/dialogs.h"
#include "appgen/form_editor.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "tests/appgen_forms/forms_fixture.h"

namespace {

using namespace appgen;

using Dialogs = FormsTest;

// In each row the cursor column is the message column plus the message length minus 2. "Save Data
// [Y/N]?" with its three blanks is 19 long, so 30 + 19 - 2 = 47, one blank after the question
// mark. In the two messages cut to 70 the same sum gives 6 + 70 - 2 = 74, which is the cell right
// after the question mark or, for Clear, the last letter of "application".
TEST_F(Dialogs, MessagesColumnsAndCursor) {
    struct Case {
        const char* name;
        std::function<void()> ask;
        int messageColumn;
        std::string message;
        int cursorColumn;
    };
    const ApplicationForm& site = Form(kDistributionSiteForm);
    const ApplicationForm& coder = Form(kCoderForm);
    const Case cases[] = {
        {"edit General Info", [] { AskEditGeneral(); }, 20, "Edit previously entered General Info [Y/N]?   ", 64},
        {"save", [] { AskSaveData(); }, 30, "Save Data [Y/N]?   ", 47},
        {"quit, short title", [&] { AskQuit(coder); }, 11,
         "Would you like to quit the Coder Info application [Y/N]?   ", 68},
        {"quit, cut to 70: one trailing blank lost", [&] { AskQuit(site); }, 6,
         "Would you like to quit the Distribution Site Info application [Y/N]?  ", 74},
        {"clear, cut to 70: no [Y/N]? left", [&] { AskYesNo(ClearAllPlace(site)); }, 6,
         "Would you like to Clear the Entire Distribution Site Info application ", 74},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // The screen is filled first, because on an empty one a box that was merely blanked would
        // look the same as one properly restored.
        FillScreen();
        std::vector<uint8_t> before = Cells();
        Then([&] {
            ASSERT_LE(c.message.size(), 70u);
            EXPECT_EQ(Text(c.messageColumn, 11, static_cast<int>(c.message.size())), c.message);
            EXPECT_EQ(Char(c.messageColumn - 1, 11), ' ');  // the box, not the message
            EXPECT_EQ(Attr(c.messageColumn, 11), 0x70);
            EXPECT_EQ(pc::WhereX(), c.cursorColumn);
            EXPECT_EQ(pc::WhereY(), 11);
            EXPECT_EQ(M().video.cursorStart.load(), 6) << "cursor shown";
        });
        Keys("n");
        ASSERT_TRUE(Ran(c.ask));
        EXPECT_EQ(Cells(), before) << "the screen under the box comes back";
        EXPECT_EQ(Console().screens.stack.depth, 0);
    }
}

// Keys that are no answer click and the dialog goes on waiting, so "a", Enter and a blank make
// three clicks before Y. Up arrives as 0 and then 72, which is "H": two clicks, and the y after it
// answers.
TEST_F(Dialogs, AnswerKeys) {
    struct Case {
        const char* keys;
        bool yes;
        int clicks;
    };
    const Case cases[] = {
        {"Y", true, 0}, {"y", true, 0}, {"N", false, 0}, {"n", false, 0}, {"\x1b", false, 0},
        {"a\r Y", true, 3},
        // An extended key: its 0 clicks, its scan code counts as a character (78 is "N").
        {"{scan:78}", false, 1},
        {"{Up}y", true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        SetUp();
        Keys(c.keys);
        // Starts as the wrong answer, so the test fails if the dialog's result never arrives.
        bool yes = !c.yes;
        ASSERT_TRUE(Ran([&] { yes = AskSaveData(); }));
        EXPECT_EQ(yes, c.yes);
        EXPECT_EQ(Clicks(), c.clicks);
    }
}

// Three accepted characters end the prompt without Enter. Esc ends it too but keeps what stands
// there: after "ab", three Backspaces and "c" it returns "c", the third Backspace having clicked
// on the empty field. Unlike in the yes/no dialogs, the 0 of an extended key makes no click here.
TEST_F(Dialogs, AbbreviationPrompt) {
    struct Case {
        const char* name;
        const char* keys;
        std::string typed;
        int clicks;
    };
    const Case cases[] = {
        {"the third character ends it", "aB7", "aB7", 0},
        {"Enter ends it early", "Z\r", "Z", 0},
        {"Esc with nothing typed gives nothing", "\x1b", "", 0},
        {"refused characters click", ". '`\xe9" "J\r", "J", 5},
        {"Backspace takes one back; on nothing it clicks", "ab\b\b\bc\x1b", "c", 1},
        {"an extended key counts as its scan code (Up is H)", "{Up}\r", "H", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        Keys(c.keys);
        // A value the prompt cannot return, which tells an empty answer from none at all.
        std::string typed = "unset";
        ASSERT_TRUE(Ran([&] { typed = AskAbbreviation(); }));
        EXPECT_EQ(typed, c.typed);
        EXPECT_EQ(Clicks(), c.clicks);
    }
}

// The three dots stand in columns 65 to 67 between the brackets. A typed character replaces its
// dot and moves the cursor on; Backspace puts the dot back and steps left.
TEST_F(Dialogs, AbbreviationPromptEchoes) {
    Then([&] {
        EXPECT_EQ(Text(12, 11, 57), "Please Enter a Valid 3 Letter Apreviation of Handle [...]");
        EXPECT_EQ(Text(65, 11, 3), "...");
        EXPECT_EQ(pc::WhereX(), 65);
    });
    Keys("jd");
    Then([&] {
        EXPECT_EQ(Text(64, 11, 5), "[jd.]");
        EXPECT_EQ(Attr(65, 11), 0x74);  // red on light grey
        EXPECT_EQ(pc::WhereX(), 67);
    });
    Keys("\b");
    Then([&] {
        EXPECT_EQ(Text(64, 11, 5), "[j..]");
        EXPECT_EQ(pc::WhereX(), 66);
    });
    Keys("\r");
    ASSERT_TRUE(Ran([] { AskAbbreviation(); }));
    // Bit 5 of the cursor start register switches the hardware cursor off.
    EXPECT_EQ(M().video.cursorStart.load() & 0x20, 0x20) << "cursor hidden at the end";
}

TEST_F(Dialogs, NoticeWaitsForAKeyOverTheScreen) {
    FillScreen();
    std::vector<uint8_t> before = Cells();
    Then([&] {
        std::string message = "Unable to save CODEAPP.JDX";
        // The notice is centred with the division rounded down: 26 characters give (80 - 26) / 2 +
        // 1 = 28.
        int column = (80 - static_cast<int>(message.size())) / 2 + 1;
        EXPECT_EQ(Text(column, 11, static_cast<int>(message.size())), message);
        EXPECT_EQ(Attr(column, 11), 0x70);
    });
    Keys("{Down}");  // an extended key is taken whole
    ASSERT_TRUE(Ran([] { ShowNotice("Unable to save CODEAPP.JDX"); }));
    EXPECT_EQ(Cells(), before);
    // If only the leading 0 of the extended key had been read, its scan code would still be
    // waiting and would be taken as the answer to whatever comes next.
    EXPECT_FALSE(pc::KeyPressed());
}

}  // namespace
