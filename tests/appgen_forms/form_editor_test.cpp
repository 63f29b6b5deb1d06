// The form editor's commands, what it shows and its spinner.
#include <gtest/gtest.h>

#include "appgen/form_editor.h"
#include "platform/console.h"
#include "tests/appgen_forms/forms_fixture.h"

namespace {

using namespace appgen;

class Editor : public FormsTest {
protected:
    // Puts the editor on a question and line and shows the form screen, as an application does.
    void StandOn(int form, int question, int line) {
        // ResetFormState comes before the position is set, so that the position stands. It leaves
        // the answers alone, which lets the tests fill them in before calling this.
        ApplicationForm& f = Form(form);
        ResetFormState(f);
        f.currentQuestion = static_cast<uint8_t>(question);
        f.currentLine = static_cast<uint8_t>(line);
        ShowFormScreen();
    }
};

TEST_F(Editor, Commands) {
    struct Line {
        int question, line;
        std::string text;
    };
    struct Case {
        const char* name;
        int form, question, line;
        std::vector<Line> before;
        const char* keys;
        bool completes;  // else the editor is left with Esc and Y afterwards
        int endQuestion, endLine, clicks;
        std::vector<Line> after;
    };
    const std::string seventy(70, 'a');
    const Case cases[] = {
        {"a 71st character on a line that is not the last moves on and is dropped", kCoderForm, 9, 1,
         {{9, 1, seventy}}, "bc", false, 9, 2, 0, {{9, 1, seventy}, {9, 2, "c"}}},
        {"a 71st character on the last offered line clicks", kCourierForm, 1, 1, {{1, 1, seventy}}, "b",
         false, 1, 1, 1, {{1, 1, seventy}}},
        {"Enter on an empty line that is not the last goes to the next line", kCoderForm, 3, 1, {}, "\r",
         false, 3, 2, 0, {}},
        {"Enter on the last line of a question goes to the next question", kGeneralInfo, 5, 2, {}, "\r",
         false, 6, 1, 0, {}},
        {"Tab moves on as Enter does", kGeneralInfo, 5, 1, {}, "\t\t", false, 6, 1, 0, {}},
        {"Enter on the last line of the last question finishes an empty form", kCourierForm, 3, 1, {},
         "\r", true, 3, 1, 0, {}},
        {"Tab on the last line of General Info finishes it", kGeneralInfo, 17, 1, {}, "\t", true, 17, 1,
         0, {}},
        {"Up on line 1 of question 1 clicks", kGeneralInfo, 1, 1, {}, "{Up}", false, 1, 1, 1, {}},
        {"Up on line 2 goes to line 1, then to the question before", kCoderForm, 3, 2, {}, "{Up}{Up}",
         false, 2, 1, 0, {}},
        {"Shift+Tab goes back as Up does", kCoderForm, 3, 2, {}, "{ShiftTab}{ShiftTab}", false, 2, 1, 0,
         {}},
        {"Down from line 1 of a question with several lines goes to the next question", kCoderForm, 3, 1,
         {}, "{Down}", false, 4, 1, 0, {}},
        {"Down on the last question clicks", kCourierForm, 3, 1, {}, "{Down}", false, 3, 1, 1, {}},
        {"Backspace on an empty line clicks and stays on its line", kCoderForm, 9, 2, {{9, 1, "abc"}},
         "\b", false, 9, 2, 1, {{9, 1, "abc"}}},
        {"Backspace takes the last character", kGeneralInfo, 1, 1, {}, "abc\b", false, 1, 1, 0,
         {{1, 1, "ab"}}},
        {"Del and Ctrl+Y empty the line", kGeneralInfo, 2, 1, {{2, 1, "old"}}, "{Del}xyz\x19", false, 2, 1,
         0, {{2, 1, ""}}},
        {"other keys click", kGeneralInfo, 1, 1, {}, "{F1}\x02", false, 1, 1, 2, {}},
        {"Esc answered N goes on editing", kGeneralInfo, 1, 1, {}, "\x1bnok", false, 1, 1, 0, {{1, 1, "ok"}}},
        {"Ctrl+X answered N keeps the answers and goes to question 1", kCoderForm, 5, 1, {{5, 1, "6"}},
         "\x18n", false, 1, 1, 0, {{5, 1, "6"}}},
        {"Ctrl+X answered Y empties every answer", kCoderForm, 9, 5, {{1, 1, "C"}, {9, 5, "art"}}, "\x18y",
         false, 1, 1, 0, {{1, 1, ""}, {9, 5, ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        for (const Line& a : c.before) Answer(c.form, a.question, a.line) = a.text;
        StandOn(c.form, c.question, c.line);
        Keys(c.keys);
        // An editor that has not finished its form would go on waiting. Esc and y leave it without
        // moving the position or adding a click, so the checks below still see the state the
        // case's own keys produced.
        if (!c.completes) Keys("\x1by");
        bool result = false;
        ASSERT_TRUE(Ran([&] { result = EditForm(Form(c.form)); }));
        const ApplicationForm& f = Form(c.form);
        EXPECT_EQ(result, c.completes);
        // Only finishing the last question sets completed; leaving with Esc does not.
        EXPECT_EQ(f.completed, c.completes);
        EXPECT_EQ(f.currentQuestion, c.endQuestion);
        EXPECT_EQ(f.currentLine, c.endLine);
        // The cursor always stands after the last character of the line, also when the editor
        // comes to a line that was filled in before. The field counts from 0, so an empty line
        // gives 0.
        EXPECT_EQ(f.cursorColumn, Answer(c.form, c.endQuestion, c.endLine).size());
        EXPECT_EQ(Clicks(), c.clicks);
        for (const Line& a : c.after) EXPECT_EQ(Answer(c.form, a.question, a.line), a.text);
    }
}

// While the editor waits, the spinner stands in the cursor cell: the checks below look around it.
TEST_F(Editor, TypedTextIsLightBlueUntilTheQuestionIsShownAgain) {
    StandOn(kGeneralInfo, 1, 1);
    Keys("ab");
    Then([&] {
        EXPECT_EQ(Text(6, 16, 2), "ab");
        EXPECT_EQ(Attr(6, 16), 0x09);
        EXPECT_EQ(Attr(7, 16), 0x09);
        // The answer starts in column 6, so two characters put the cursor in column 8.
        EXPECT_EQ(pc::WhereX(), 8);
    });
    Keys("\b");
    Then([&] {
        EXPECT_EQ(pc::WhereX(), 7);  // the cursor stands on the blanked cell
        // The spinner is drawn in this cell while the editor waits, so the test can only ask that
        // the "b" is gone and not that the cell is blank.
        EXPECT_NE(Char(7, 16), 'b');
        EXPECT_EQ(Char(8, 16), ' ');
    });
    // Going to question 2 and back draws question 1 again from the stored answer, now in white
    // instead of the light blue of fresh typing.
    Keys("{Down}{Up}");
    Then([&] {
        EXPECT_EQ(Text(6, 16, 1), "a");
        EXPECT_EQ(Attr(6, 16), 0x0F);
        EXPECT_EQ(pc::WhereX(), 7);
        EXPECT_EQ(pc::WhereY(), 16);
    });
    Keys("\x1by");
    ASSERT_TRUE(Ran([&] { EditForm(Form(kGeneralInfo)); }));
}

TEST_F(Editor, QuestionRowsCounterAndMarkers) {
    Answer(kCoderForm, 9, 2) = "after an empty line";
    Answer(kCoderForm, 9, 3) = "also hidden";
    Answer(kCoderForm, 8, 1) = "Yes";
    StandOn(kCoderForm, 8, 1);
    Keys("{Down}");
    Then([&] {
        // Number and count are each drawn two cells wide, so a single digit carries a blank that
        // wipes the second digit of an earlier number.
        EXPECT_EQ(Text(41, 5, 2), "9 ");
        EXPECT_EQ(Text(49, 5, 2), "9 ");
        EXPECT_EQ(Attr(41, 5), 0x04);
        EXPECT_EQ(Text(5, 13, 39), "What else can you contribute to ZENTO? ");
        EXPECT_EQ(Attr(5, 13), 0x04);
        // Question 9 offers five lines, rows 16 to 20, each between two markers; row 21 must have
        // none. The text is read from column 7 because the spinner occupies column 6 of the first
        // row.
        for (int row = 16; row <= 21; ++row) {
            bool offered = row <= 20;
            EXPECT_EQ(Char(4, row), offered ? 254 : ' ') << row;
            EXPECT_EQ(Char(77, row), offered ? 254 : ' ') << row;
            EXPECT_EQ(Text(7, row, 69), std::string(69, ' ')) << "a line after an empty one stays hidden";
        }
        EXPECT_EQ(Attr(4, 16), 0x04);
    });
    Keys("\x1by");
    ASSERT_TRUE(Ran([&] { EditForm(Form(kCoderForm)); }));
    // Hidden is not lost: the line that was not shown keeps its text through the edit.
    EXPECT_EQ(Answer(kCoderForm, 9, 2), "after an empty line");

    // A two-digit number, then one digit again; a one-line question after a five-line one.
    StandOn(kGeneralInfo, 9, 1);
    Keys("{Down}");
    Then([&] {
        EXPECT_EQ(Text(41, 5, 2), "10");
        EXPECT_EQ(Text(49, 5, 2), "17");
        EXPECT_EQ(Text(5, 13, 12), "Occupation  ");
        EXPECT_EQ(Char(4, 17), ' ');
    });
    Keys("{Up}");
    // Going from 10 back to 9 must leave "9 " and not "90".
    Then([&] { EXPECT_EQ(Text(41, 5, 2), "9 "); });
    Keys("\x1by");
    ASSERT_TRUE(Ran([&] { EditForm(Form(kGeneralInfo)); }));
}

TEST_F(Editor, AShorterTitleLeavesNothingOfTheLongerOne) {
    StandOn(kGeneralInfo, 17, 1);
    // Enter on the last line of the last question finishes General Info, so the first EditForm
    // returns and the second one starts.
    Keys("\r");
    Then([&] {
        // Reads 22 cells, well past the 12 of "General Info", to see that its last letters were
        // wiped.
        EXPECT_EQ(Text(38, 3, 22), "Coder Info            ");
        EXPECT_EQ(Attr(38, 3), 0x0C);
    });
    Keys("\x1by");
    // Both forms are edited in one run with no ShowFormScreen between them, so the second EditForm
    // has to clear the old title itself.
    ASSERT_TRUE(Ran([&] {
        EXPECT_TRUE(EditForm(Form(kGeneralInfo)));
        ResetFormState(Form(kCoderForm));
        EditForm(Form(kCoderForm));
    }));
}

TEST_F(Editor, SpinnerTurnsEvery1000PollsAnd15Ms) {
    StandOn(kGeneralInfo, 1, 1);
    // One glyph change seen per wait: the cell is looked at whenever the editor polls.
    std::vector<std::pair<int64_t, uint8_t>> seen;
    // Runs each time the editor polls an empty keyboard. It notes the time only when the glyph
    // differs from the last one seen, so each entry marks the first poll of a new step.
    M().hooks.keyboardEmpty = [&] {
        uint8_t glyph = Char(6, 16);
        if (seen.empty() || seen.back().second != glyph) seen.emplace_back(pc::machine::NowNs(M()), glyph);
        EXPECT_EQ(Attr(6, 16), 0x0E);
        // Six glyphs are enough for one full turn and the start of the next. Esc is pushed then,
        // and y only at the following empty poll, when the Esc has been taken and the question is
        // waiting for its answer.
        if (seen.size() == 6) {
            pc::machine::PushKey(M(), 27, 1);
            M().hooks.keyboardEmpty = [this] { pc::machine::PushKey(M(), 'y', 21); M().hooks.keyboardEmpty = nullptr; };
        }
    };
    EditForm(Form(kGeneralInfo));
    ASSERT_EQ(seen.size(), 6u);
    // In code page 437 these are arrowheads pointing right, down, left and up; after the fourth
    // the turn starts again.
    const uint8_t glyphs[] = {16, 31, 17, 30, 16, 31};
    for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i].second, glyphs[i]) << i;
    // Each step: a 15 ms pause, then the poll after it and the 1000 counted down.
    const int64_t stepNs = 15'000'000 + 1001 * pc::machine::kEmptyPollCostNs;
    // Compares neighbouring entries only, so the time the editor took before its first glyph does
    // not count.
    for (size_t i = 1; i < seen.size(); ++i) EXPECT_EQ(seen[i].first - seen[i - 1].first, stepNs) << i;
    // On leaving, the editor wipes the spinner from the cursor cell and gives the cell back the
    // light blue of typed text.
    EXPECT_EQ(Char(6, 16), ' ');
    EXPECT_EQ(Attr(6, 16), 0x09);
}

}  // namespace
