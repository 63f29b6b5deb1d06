// The six forms as BuildForms leaves them, and what ResetFormState touches.
#include <gtest/gtest.h>

#include <vector>

#include "appgen/forms.h"

namespace {

using namespace appgen;

// The set is value-initialised before BuildForms runs, because BuildForms does not fill in every
// field. The tests that expect a current question of 0 and an uncompleted form straight after
// building rely on these zeros.
FormSet Built() {
    FormSet forms{};
    BuildForms(forms);
    return forms;
}

// Stops at questionCount, so comparing the result with an expected list checks the number of
// questions as well as the lines of each. The courier form must give exactly {1, 1, 1}: a fourth
// question would fail even with the first three right.
std::vector<int> LineCounts(const ApplicationForm& form) {
    std::vector<int> counts;
    for (int q = 0; q < form.questionCount; ++q) counts.push_back(form.questions[q].lineCount);
    return counts;
}

TEST(Forms, TitlesPrefixesCountsAndLetters) {
    struct Case {
        const char* title;
        const char* prefix;
        std::vector<int> lineCounts;
        int introBytes, letterBytes;
    };
    // Seventeen questions of one line each; index 4 below is therefore question 5, the only one in
    // General Info with two lines.
    const std::vector<int> ones(17, 1);
    std::vector<int> general = ones;
    general[4] = 2;  // Group Affiliations
    // Row i is compared with forms[i], so the rows must stay in the order of the form constants.
    const Case cases[kFormCount] = {
        {"General Info", "", general, 0, 0},
        {"Ansi Artist Info", "ANSIAPP.", std::vector<int>(8, 1), 729, 340},
        {"Vga Artist Info", "VGAAPP.", std::vector<int>(7, 1), 729, 340},
        {"Coder Info", "CODEAPP.", {1, 1, 2, 2, 1, 1, 2, 1, 5}, 681, 338},
        {"Courier Info", "COURAPP.", {1, 1, 1}, 586, 295},
        {"Distribution Site Info", "DISTAPP.", {1, 1, 1, 1, 1, 3, 1, 1}, 717, 300},
    };
    FormSet forms = Built();
    for (int i = 0; i < kFormCount; ++i) {
        SCOPED_TRACE(cases[i].title);
        const ApplicationForm& f = forms[i];
        EXPECT_EQ(f.title, cases[i].title);
        EXPECT_EQ(f.filePrefix, cases[i].prefix);
        EXPECT_EQ(LineCounts(f), cases[i].lineCounts);
        EXPECT_EQ(f.introPageLength, cases[i].introBytes);
        EXPECT_EQ(f.thankYouLetterLength, cases[i].letterBytes);
        // Comparing two booleans checks both directions: General Info must have no intro page, and
        // every other form must have one. The letter is held to the same rule.
        EXPECT_EQ(f.introPage == nullptr, i == kGeneralInfo);
        EXPECT_EQ(f.thankYouLetter == nullptr, i == kGeneralInfo);
        // Slots past questionCount must stay blank. For the courier form that means index 3 up to
        // kMaxQuestions - 1.
        for (int q = f.questionCount; q < kMaxQuestions; ++q) {
            EXPECT_TRUE(f.questions[q].prompt.empty());
            EXPECT_EQ(f.questions[q].lineCount, 0);
        }
        // BuildForms leaves the editor's fields to ResetFormState.
        EXPECT_EQ(f.currentQuestion, 0);
        EXPECT_FALSE(f.completed);
    }
    // The ANSI and VGA artists share one letter layout but not one stream.
    EXPECT_NE(forms[kAnsiArtistForm].introPage, forms[kVgaArtistForm].introPage);
}

TEST(Forms, PromptsAreExact) {
    FormSet forms = Built();
    // The prompts of exactly 70 characters, the longest a prompt can be.
    const std::vector<std::pair<int, int>> seventy = {{1, 1}, {1, 6}, {2, 1}, {2, 5}, {4, 3}};
    // Forms count from 0 and questions from 1, as in the pairs above: {1, 6} is questions[5] of
    // the ANSI artist's form. The length test works both ways, so a listed prompt that shrinks
    // fails, and so does an unlisted one that grows to 70.
    for (int i = 0; i < kFormCount; ++i) {
        for (int q = 1; q <= forms[i].questionCount; ++q) {
            const std::string& p = forms[i].questions[q - 1].prompt;
            bool full = std::find(seventy.begin(), seventy.end(), std::pair{i, q}) != seventy.end();
            EXPECT_EQ(p.size() == 70, full) << i << "/" << q << ": " << p;
            EXPECT_LE(p.size(), 70u);
            EXPECT_FALSE(p.empty());
        }
    }
    struct Spot {
        int form, question;
        const char* prompt;
    };
    const Spot spots[] = {
        {0, 3, "Please enter a three letter abbreviation for your handle:"},
        {0, 17, "Phone Number(s):"},
        {1, 6, "Where do you get ideas for your Artwork (Yer Head, Comics, Etc. Etc.)?"},
        {2, 6, "What program(s) do you use for VGA?"},
        {3, 3, "What operating systems can you program? (MS-DOS,WIN,OS/2,Unix,Mac)"},
        {3, 9, "What else can you contribute to ZENTO?"},
        {4, 3, "Can you call the WHQ atleast once a Week for instructions and updates?"},
        {5, 8, "User usage percentage?  (100 Users, 25 daily calls = 25%)"},
    };
    for (const Spot& s : spots) EXPECT_EQ(forms[s.form].questions[s.question - 1].prompt, s.prompt);
}

TEST(Forms, AnswersOutliveBuildAndReset) {
    FormSet forms{};
    // Planted before BuildForms, in the fifth and last line of the coder's ninth question.
    forms[kCoderForm].questions[8].answers[4] = "kept";
    BuildForms(forms);
    ApplicationForm& coder = forms[kCoderForm];
    EXPECT_EQ(coder.questions[8].answers[4], "kept");
    int filled = 0;
    for (const ApplicationForm& f : forms)
        for (const Question& q : f.questions)
            for (const std::string& line : q.answers) filled += !line.empty();
    // Counting over all forms shows that building neither cleared the planted answer nor put text
    // in another line.
    EXPECT_EQ(filled, 1);

    // Every value here differs from what the reset must leave, so a field it skipped would show.
    // Column 4 is just past the four letters of "kept".
    coder.currentQuestion = 9;
    coder.currentLine = 5;
    coder.cursorColumn = 4;
    coder.completed = coder.saved = true;
    ResetFormState(coder);
    // Question and line restart at 1 while the column restarts at 0.
    EXPECT_EQ(coder.currentQuestion, 1);
    EXPECT_EQ(coder.currentLine, 1);
    EXPECT_EQ(coder.cursorColumn, 0);
    EXPECT_FALSE(coder.completed);
    EXPECT_FALSE(coder.saved);
    EXPECT_EQ(coder.questions[8].answers[4], "kept");
    EXPECT_EQ(coder.questionCount, 9);
}

TEST(Forms, FileNameTakesThreeCharactersOfTheAbbreviation) {
    FormSet forms = Built();
    struct Case {
        const char* abbreviation;
        int form;
        const char* name;
    };
    const Case cases[] = {
        {"ABC", kAnsiArtistForm, "ANSIAPP.ABC"},
        {"jdxyz", kVgaArtistForm, "VGAAPP.jdx"},  // capitals come later, from the file system
        {"J", kCoderForm, "CODEAPP.J"},
        {"", kDistributionSiteForm, "DISTAPP."},
    };
    for (const Case& c : cases) {
        // AbbreviationLine gives a reference into General Info, so this assignment replaces the
        // previous case's text and one set of forms serves them all. With "jdxyz" only "jdx"
        // reaches the name; with an empty line the prefix stands alone, full stop included.
        AbbreviationLine(forms[kGeneralInfo]) = c.abbreviation;
        EXPECT_EQ(ApplicationFileName(forms[c.form], forms[kGeneralInfo]), c.name);
    }
}

}  // namespace
