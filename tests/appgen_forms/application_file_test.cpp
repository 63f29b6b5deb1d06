// The application file: its bytes, its name, the abbreviation test and the closing screen.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "appgen/application_file.h"
#include "appgen/form_editor.h"
#include "tests/appgen_forms/answers.h"
#include "tests/appgen_forms/forms_fixture.h"
#include "tests/support/files.h"
#include "tests/support/scratch_directory.h"

namespace {

using namespace appgen;
namespace fs = std::filesystem;

using test_support::Listing;
using test_support::Slurp;

// Reads from the source tree, so a test compares its output with stored bytes and never with a
// file it has just written itself.
std::string Expected(const std::string& name) {
    return Slurp(fs::path(SOURCE_DIR) / "tests/appgen_forms/expected" / name);
}

// The file's lines without their CR LF.
std::vector<std::string> FileLines(const std::string& bytes) {
    // A closing CR LF adds no empty line, because the loop stops once at reaches the size; empty
    // lines inside the text are kept. "a\r\n\r\nb\r\n" gives "a", "" and "b". A last piece with no
    // CR LF counts as a line too.
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < bytes.size()) {
        size_t end = bytes.find("\r\n", at);
        if (end == std::string::npos) end = bytes.size();
        lines.push_back(bytes.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

// 26 capitals, 26 small letters, 10 digits and the 14 signs listed below make 76. Every byte value
// is tried, so control characters, the space, the full stop and bytes above 127 must all be
// refused.
TEST(FileNameChars, SeventySixCharactersOfDosNames) {
    EXPECT_EQ(kFileNameChars.size(), 76u);
    for (int c = 0; c < 256; ++c) {
        bool letterOrDigit = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        bool sign = c != 0 && std::string_view("!#$%&()-@^_{}~").find(static_cast<char>(c)) != std::string_view::npos;
        EXPECT_EQ(IsFileNameChar(static_cast<uint8_t>(c)), letterOrDigit || sign) << c;
    }
}

class ApplicationFile : public FormsTest {
protected:
    void SetUp() override { StartOn({1994, 3, 7, 1}); }

    void StartOn(pc::Date date) { StartWithFinishedCoderForm(date); }

    ApplicationForm& Coder() { return Form(kCoderForm); }
    ApplicationForm& General() { return Form(kGeneralInfo); }
    std::string File(const std::string& name) { return Slurp(fs::path(dir.Path()) / name); }

    // One directory serves a whole test, so files outlive a restart by SetUp or StartOn within it.
    ScratchDirectory dir{true};
};

TEST_F(ApplicationFile, DateAsMonthDayYear) {
    struct Case {
        pc::Date date;
        const char* text;
    };
    const Case cases[] = {
        {{1994, 3, 7, 1}, "03/07/94"},
        {{2005, 11, 30, 3}, "11/30/05"},
        {{2000, 1, 1, 6}, "01/01/00"},
    };
    for (const Case& c : cases) {
        // FormatDate takes no argument and reads the machine's date, so each case needs a fresh
        // start. The cases check leading zeros and the two-digit year: 2005 gives 05 and 2000
        // gives 00.
        StartOn(c.date);
        EXPECT_EQ(FormatDate(), c.text);
    }
}

TEST_F(ApplicationFile, BytesOfTheCoderApplication) {
    std::string text = ApplicationText(Coder(), General(), "03/07/94");
    EXPECT_EQ(text, Expected("CODEAPP.JDX"));
    std::vector<std::string> lines = FileLines(text);
    ASSERT_GT(lines.size(), 3u);
    EXPECT_EQ(lines[0].size(), 75u);
    // Byte CD is the double horizontal line of the DOS character set, drawn as wide as the heading
    // above it.
    EXPECT_EQ(lines[1], std::string(75, '\xCD'));
    EXPECT_EQ(lines[2], "");
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n") << "the last line is ended, with no end mark after it";
    // The five lines of the coder's last question, and the empty second line of question 7.
    EXPECT_EQ(lines[lines.size() - 6], "What else can you contribute to ZENTO?");
    EXPECT_EQ(lines[lines.size() - 1], "    \xFE and a bit of art");
    // An answer line left empty still gets its indent and its square (byte FE).
    EXPECT_NE(std::find(lines.begin(), lines.end(), "    \xFE "), lines.end());
}

TEST_F(ApplicationFile, NameAndAbbreviation) {
    struct Case {
        const char* name;
        const char* abbreviation;
        // The first key answers the save question; the rest go to the prompt. A third character
        // ends the prompt by itself, as in "jay", while the shorter "XY" needs Enter.
        const char* keys;
        const char* file;  // nullptr: nothing written
        // The abbreviation line after the save. It keeps the case typed, though the file name is
        // in capitals, and takes over whatever the prompt returned, even nothing after Esc.
        const char* stored;
        bool prompted;
    };
    const Case cases[] = {
        {"a plain abbreviation", "JDX", "Y", "CODEAPP.JDX", "JDX", false},
        {"small letters: the name is created in capitals", "jdx", "y", "CODEAPP.JDX", "jdx", false},
        {"five characters give three", "ABCDE", "Y", "CODEAPP.ABC", "ABCDE", false},
        {"only the first three are tested", "ABC.E", "Y", "CODEAPP.ABC", "ABC.E", false},
        {"a full stop opens the prompt", "J.D", "Yjay", "CODEAPP.JAY", "jay", true},
        {"a refused third character replaces the whole line", "AB ", "YXY\r", "CODEAPP.XY", "XY", true},
        {"Esc in the prompt with nothing typed", "J.D", "Y\x1b", "CODEAPP", "", true},
        {"an empty abbreviation passes: the prefix alone", "", "Y", "CODEAPP", "", false},
        {"N writes nothing", "JDX", "N", nullptr, "JDX", false},
        {"Esc writes nothing", "JDX", "\x1b", nullptr, "JDX", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts again with fresh forms, so neither the saved mark nor the abbreviation of the
        // case before carries over. The abbreviation must therefore be set after this call.
        SetUp();
        AbbreviationLine(General()) = c.abbreviation;
        bool prompted = false;
        // The prompt is looked for while the save is running, since the screen after the return
        // need not show it any more.
        everyPoll = [&] { prompted = prompted || Text(12, 11, 12) == "Please Enter"; };
        Keys(c.keys);
        ASSERT_TRUE(Ran([&] { SaveApplication(Coder(), General()); }));
        EXPECT_EQ(prompted, c.prompted);
        EXPECT_EQ(AbbreviationLine(General()), c.stored);
        EXPECT_EQ(Coder().saved, c.file != nullptr);
        // Every screen put on the stack for a question or prompt must have been taken off again,
        // whichever way the save ended.
        EXPECT_EQ(Console().screens.stack.depth, 0);
        if (!c.file) {
            EXPECT_TRUE(Listing(dir.Path()).empty());
            continue;
        }
        EXPECT_EQ(Listing(dir.Path()), std::set<std::string>{c.file});
        std::string bytes = File(c.file);
        EXPECT_EQ(bytes, ApplicationText(Coder(), General(), "03/07/94"));
        EXPECT_EQ(FileLines(bytes)[10], std::string("    \xFE ") + c.stored) << "the abbreviation in the file";
        // The directory is not renewed between cases, and the next one expects to find its own
        // file alone.
        fs::remove(fs::path(dir.Path()) / c.file);
    }
}

TEST_F(ApplicationFile, AnEarlierFileIsReplacedWhole) {
    // Any of these 9000 bytes left behind the new text would make the comparison fail.
    std::ofstream(fs::path(dir.Path()) / "CODEAPP.JDX", std::ios::binary) << std::string(9000, 'x');
    Keys("Y");
    ASSERT_TRUE(Ran([&] { SaveApplication(Coder(), General()); }));
    EXPECT_EQ(File("CODEAPP.JDX"), Expected("CODEAPP.JDX"));
    Keys("Y");
    AbbreviationLine(General()) = "JDX";
    ASSERT_TRUE(Ran([&] { SaveApplication(Coder(), General()); }));
    EXPECT_EQ(Listing(dir.Path()), std::set<std::string>{"CODEAPP.JDX"});
}

TEST_F(ApplicationFile, ANameTheDirectoryRefusesIsToldAndNothingIsLost) {
    // A directory under the file's name makes the save fail for any user, root included, which
    // withdrawn write permission would not.
    fs::create_directory(fs::path(dir.Path()) / "CODEAPP.JDX");
    FormSet before = forms;
    Keys("Y");
    // Keys and checks queue up in the order given and run only once SaveApplication polls the
    // keyboard: Y, then this look at the message, then the key that dismisses it.
    Then([&] { EXPECT_EQ(Text(28, 11, 26), "Unable to save CODEAPP.JDX"); });
    Keys(" ");
    ASSERT_TRUE(Ran([&] { SaveApplication(Coder(), General()); }));
    EXPECT_FALSE(Coder().saved);
    EXPECT_TRUE(fs::is_directory(fs::path(dir.Path()) / "CODEAPP.JDX"));
    // Only the directory made above may remain, so a failed save leaves no partial or temporary
    // file.
    EXPECT_EQ(Listing(dir.Path()).size(), 1u);
    for (int i = 0; i < kFormCount; ++i)
        for (int q = 0; q < kMaxQuestions; ++q) EXPECT_EQ(forms[i].questions[q].answers, before[i].questions[q].answers);
}

TEST_F(ApplicationFile, NeverWrittenThroughALink) {
    ScratchDirectory outside;
    fs::path target = fs::path(outside.Path()) / "target";
    std::ofstream(target) << "someone else's";
    // One link leads to an existing file, the other to a name that does not exist. Simply opening
    // them for writing would overwrite the first target and create the second.
    fs::create_symlink(target, fs::path(dir.Path()) / "CODEAPP.JDX");
    fs::create_symlink(fs::path(outside.Path()) / "dangling", fs::path(dir.Path()) / "CODEAPP.ABC");
    Keys("Y");
    ASSERT_TRUE(Ran([&] { SaveApplication(Coder(), General()); }));
    AbbreviationLine(General()) = "ABC";
    Keys("Y");
    ASSERT_TRUE(Ran([&] { SaveApplication(Coder(), General()); }));
    EXPECT_EQ(Slurp(target), "someone else's");
    EXPECT_FALSE(fs::exists(fs::path(outside.Path()) / "dangling"));
    for (const char* name : {"CODEAPP.JDX", "CODEAPP.ABC"}) {
        fs::path p = fs::path(dir.Path()) / name;
        // symlink_status looks at the entry itself. A plain status would follow a link that was
        // still there and accept its target as a regular file.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(p))) << name;
        EXPECT_EQ(Slurp(p).substr(0, 5), "ZENTO") << name;
    }
}

// --- the closing screen ---------------------------------------------------------------------

TEST_F(ApplicationFile, NoToSaveClearsTheAnswerAreaAndGoesBack) {
    Keys("N");
    ASSERT_TRUE(Ran([&] { FinishApplication(Coder(), General()); })) << "no key is waited for";
    for (int row = 12; row <= 21; ++row) {
        EXPECT_EQ(Text(1, row, 80), std::string(80, ' ')) << row;
        EXPECT_EQ(Attr(1, row), 0x0F);
        EXPECT_EQ(Attr(80, row), 0x0F);
    }
    // Writing 81 blanks from column 1 of row 21 runs one cell past the 80 columns, so the first
    // cell of row 22 changes as well.
    EXPECT_EQ(Attr(1, 22), 0x0F) << "the 81st blank of row 21";
    EXPECT_NE(Text(33, 24, 13), "Press any key");
    EXPECT_TRUE(Listing(dir.Path()).empty());
}

TEST_F(ApplicationFile, AnUncompletedFormIsNotOffered) {
    // No keys are queued here: the call has to return without asking anything.
    Coder().completed = false;
    ASSERT_TRUE(Ran([&] { FinishApplication(Coder(), General()); }));
    EXPECT_TRUE(Listing(dir.Path()).empty());
}

TEST_F(ApplicationFile, TheLetterNamesTheFileInCapitalsAndFlashes) {
    AbbreviationLine(General()) = "jdx";
    Keys("y");
    Then([&] {
        EXPECT_EQ(Text(64, 15, 11), "CODEAPP.JDX");
        // 74 is red on light grey, against 70, black on light grey, for the rest of the letter.
        // The name fills the 11 cells from 64 to 74.
        for (int c = 64; c <= 74; ++c) EXPECT_EQ(Attr(c, 15), 0x74) << c;
        EXPECT_EQ(Text(5, 24, 28), std::string(28, ' '));
        EXPECT_EQ(Attr(5, 24), 0x70);
        EXPECT_EQ(Attr(74, 24), 0x70);
        // The first pass: colours 0 to 13 on light grey, grey itself skipped.
        EXPECT_EQ(Text(33, 24, 13), "Press any key");
        // One colour for each of the 13 characters of the text. Colour 7 would be invisible on the
        // light grey background, so the count goes from 6 to 8.
        const uint8_t first[13] = {0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13};
        for (int i = 0; i < 13; ++i) EXPECT_EQ(Attr(33 + i, 24), 0x70 | first[i]) << i;
    });
    SkipPoll();  // the poll after the 50 ms pause; then the second pass
    Then([&] {
        // The colours carry on from the first pass, which ended at 13: 14, 15, then round to 1,
        // not 0, and again past 7.
        const uint8_t second[13] = {14, 15, 1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12};
        for (int i = 0; i < 13; ++i) EXPECT_EQ(Attr(33 + i, 24), 0x70 | second[i]) << i;
    });
    Keys(" ");
    ASSERT_TRUE(Ran([&] { FinishApplication(Coder(), General()); }));
    EXPECT_TRUE(Coder().saved);
}

TEST_F(ApplicationFile, TheLetterWithAShortName) {
    AbbreviationLine(General()) = "";
    Keys("Y");
    Then([&] {
        // The letter shows the full stop even with no abbreviation, although the file is then
        // called plain CODEAPP, and pads the name to 11 cells.
        EXPECT_EQ(Text(64, 15, 11), "CODEAPP.   ");
        // Column 72 is the first cell after the full stop (64 + 8). The padding keeps the letter's
        // black and does not take the red of the name.
        EXPECT_EQ(Attr(72, 15), 0x70);
    });
    Keys(" ");
    ASSERT_TRUE(Ran([&] { FinishApplication(Coder(), General()); }));
}

}  // namespace
