// The form editor: its key loop with the spinner, its commands and the closing screen.
#include "appgen/form_editor.h"

#include <string>

#include "appgen/application_file.h"
#include "appgen/console/beeps.h"
#include "appgen/console/crunched_screen.h"
#include "appgen/console/cursor_shape.h"
#include "appgen/console/direct_video.h"
#include "appgen/console/keys.h"
#include "appgen/console/text_functions.h"
#include "appgen/dialogs.h"
#include "appgen/screens/crunched_screens.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/timer.h"

namespace appgen {

namespace {

using namespace pc::colour;
using namespace pc::key;

constexpr uint8_t kMarker = 254;  // a small square beside each offered line

// Column 0 is cell 6 and a full line of 70 is cell 76, the free cell between the text's last
// column, 75, and the right marker at 77.
uint8_t CursorCellColumn(const ApplicationForm& form) {
    return static_cast<uint8_t>(form.cursorColumn + kAnswerColumn);
}
uint8_t CursorCellRow(const ApplicationForm& form) {
    return static_cast<uint8_t>(form.currentLine + kAnswerRowBase);
}

void PlaceCursor(const ApplicationForm& form) { pc::GotoXY(CursorCellColumn(form), CursorCellRow(form)); }

// Turns the spinner at the cursor cell until a key is waiting. The step carries over from one
// key to the next.
void SpinUntilKey(const ApplicationForm& form, int& step) {
    int countdown = 0;
    // The test comes last, so the spinner is drawn at least once even when a key is already
    // waiting.
    do {
        if (countdown == 0) {
            PutCell(CursorCellColumn(form), CursorCellRow(form), kSpinnerGlyphs[step - 1], kYellow, kBlack);
            // Runs 1, 2, 3, 4 and back to 1 (4 % 4 + 1), so step - 1 stays a valid glyph index as
            // long as the caller starts it within 1 to 4.
            step = step % 4 + 1;
            countdown = kSpinnerPolls;
            pc::Delay(kSpinnerPauseMs);
        } else {
            --countdown;
        }
    } while (!pc::KeyPressed());
}

void ExtendedKeyCommand(ApplicationForm& form, uint8_t code) {
    switch (code) {
        case pc::scan::kUp:
        case pc::scan::kShiftTab:
            if (form.currentLine > 1) PreviousLine(form);
            else PreviousQuestion(form);
            break;
        case pc::scan::kDown: NextQuestion(form); break;
        case pc::scan::kDel: ClearLine(form); break;
        default: Click();
    }
}

// Gives true when the key ends the editor; result is what it then returns.
bool CharacterCommand(ApplicationForm& form, uint8_t c, bool& result) {
    switch (c) {
        case kBackspace: RemoveLastChar(form); return false;
        case kTab:
        case kEnter:
            if (form.currentLine < form.Current().lineCount) {
                NextLine(form);
            } else if (form.currentQuestion < form.questionCount) {
                NextQuestion(form);
            } else {
                // FinishApplication looks at this flag, not at EditForm's result, to decide
                // whether to save.
                form.completed = true;
                result = true;
                return true;
            }
            return false;
        case kCtrlX: AskClearAll(form); return false;
        case kCtrlY: ClearLine(form); return false;
        // The answer itself decides whether the loop stops. After a No, result has been set to
        // false as well, but it is read only once the loop has ended.
        case kEsc: result = false; return AskQuit(form);
        default:
            if (c >= 32) AppendChar(form, c);
            else Click();
            return false;
    }
}

}  // namespace

// Needs a form of one of the five kinds, since General Info has no intro page and its pointer
// stays null.
void ShowIntroPage(const ApplicationForm& form) {
    pc::ClearScreen();
    DrawCrunchedAt(1, 1, form.introPage, static_cast<int16_t>(form.introPageLength));
}

void ShowFormScreen() {
    pc::ClearScreen();
    DrawCrunchedAt(1, 1, screens::kFormScreen);
}

bool EditForm(ApplicationForm& form) {
    // The 22 blanks fit the longest title, "Distribution Site Info", so a shorter title leaves
    // nothing of the one before it.
    WriteAt(38, 3, std::string(22, ' '), kLightRed, kBlack);
    WriteAt(38, 3, form.title, kLightRed, kBlack);
    bool stop = false, result = false;
    int spinnerStep = 1;
    ShowQuestion(form);
    PlaceCursor(form);
    // AppendChar writes with the current text colours and sets none itself, so these must hold for
    // the whole loop.
    pc::TextColor(kLightBlue);
    pc::TextBackground(kBlack);
    while (!stop) {
        CursorOff();
        SpinUntilKey(form, spinnerStep);
        // Wipes the spinner before the key acts, because a command may move to another cell and
        // would leave the glyph behind.
        PutCell(CursorCellColumn(form), CursorCellRow(form), ' ', kLightBlue, kBlack);
        uint8_t key = 0;
        bool extended = false;
        ReadKeyExt(key, extended);
        if (extended) ExtendedKeyCommand(form, key);
        else stop = CharacterCommand(form, key, result);
        form.cursorColumn = static_cast<uint8_t>(form.CurrentAnswer().size());
        PlaceCursor(form);
    }
    CursorOff();
    return result;
}

// Fields are blanked before they are written, since WriteAt covers only the length of its text:
// going from question 10 to 9 without the blanks would read "90".
void ShowQuestion(ApplicationForm& form) {
    WriteAt(4, kPromptRow, std::string(75, ' '), kWhite, kBlack);
    WriteAt(41, 5, "  ", kRed, kBlack);
    WriteAt(49, 5, "  ", kRed, kBlack);
    WriteAt(5, kPromptRow, form.Current().prompt, kRed, kBlack);
    WriteAt(41, 5, NumberText(form.currentQuestion), kRed, kBlack);
    WriteAt(49, 5, NumberText(form.questionCount), kRed, kBlack);
    ShowAnswers(form);
}

void ShowAnswers(ApplicationForm& form) {
    const Question& question = form.Current();
    // Clears all six rows, not just the offered ones, because the question shown before may have
    // had more lines.
    for (int k = 1; k <= kAnswerLines; ++k)
        WriteAt(4, static_cast<uint8_t>(kAnswerRowBase + k), std::string(75, ' '), kWhite, kBlack);
    for (int k = 1; k <= question.lineCount; ++k) {
        auto row = static_cast<uint8_t>(kAnswerRowBase + k);
        PutCell(4, row, kMarker, kRed, kBlack);
        PutCell(77, row, kMarker, kRed, kBlack);
    }
    for (int k = 1; k <= question.lineCount; ++k) {
        const std::string& line = question.answers[k - 1];
        if (line.empty()) break;
        WriteAt(kAnswerColumn, static_cast<uint8_t>(kAnswerRowBase + k), line, kWhite, kBlack);
        // Ends up as the length of the last line shown and is left alone when the first line is
        // empty. That is why the callers that change question set it to 0 beforehand.
        form.cursorColumn = static_cast<uint8_t>(line.size());
    }
}

void NextQuestion(ApplicationForm& form) {
    if (form.currentQuestion >= form.questionCount) {
        Click();
        return;
    }
    // The position has to be complete before ShowQuestion, which takes the prompt, counter and
    // answers from it.
    ++form.currentQuestion;
    form.currentLine = 1;
    form.cursorColumn = 0;
    ShowQuestion(form);
}

void PreviousQuestion(ApplicationForm& form) {
    if (form.currentQuestion <= 1) {
        Click();
        return;
    }
    --form.currentQuestion;
    form.currentLine = 1;
    form.cursorColumn = 0;
    ShowQuestion(form);
}

// Nothing is drawn here; EditForm places the cursor on the new line once the command returns.
void NextLine(ApplicationForm& form) {
    if (form.currentLine >= form.Current().lineCount) {
        Click();
        return;
    }
    ++form.currentLine;
    form.cursorColumn = static_cast<uint8_t>(form.CurrentAnswer().size());
}

void PreviousLine(ApplicationForm& form) {
    if (form.currentLine <= 1) {
        Click();
        return;
    }
    --form.currentLine;
    form.cursorColumn = static_cast<uint8_t>(form.CurrentAnswer().size());
}

void AppendChar(ApplicationForm& form, uint8_t c) {
    // Relies on the column being equal to the length of the line, as characters are only added at
    // the end. At 69 the character still fits, in screen column 75; at 70 the line is full.
    if (form.cursorColumn < kMaxLineLength) {
        pc::WriteChar(c);  // at the cursor, in the typing colour
        form.CurrentAnswer() += static_cast<char>(c);
        ++form.cursorColumn;
    } else if (form.currentLine < form.Current().lineCount) {
        NextLine(form);  // the full line keeps its 70 characters; this one is dropped
    } else {
        Click();
    }
}

void RemoveLastChar(ApplicationForm& form) {
    std::string& line = form.CurrentAnswer();
    if (line.empty()) {
        Click();
        return;
    }
    line.pop_back();
    // After the removal the new length points at the cell of the lost character: "abc" becomes
    // length 2, and column 8 is where the "c" stood.
    PutCell(static_cast<uint8_t>(kAnswerColumn + line.size()), CursorCellRow(form), ' ', kLightBlue, kBlack);
}

void ClearLine(ApplicationForm& form) {
    form.CurrentAnswer().clear();
    // Redraws all lines instead of blanking one, because an emptied line also hides the filled
    // ones below it; those keep their text.
    ShowAnswers(form);
}

void AskClearAll(ApplicationForm& form) {
    if (AskYesNo(ClearAllPlace(form))) {
        // Goes through all 20 question slots, used or not. Prompts and line counts stay, so the
        // form can be filled in again at once.
        for (Question& q : form.questions)
            for (std::string& line : q.answers) line.clear();
    }
    form.currentQuestion = 1;
    form.currentLine = 1;
    form.cursorColumn = 0;
    // Needed after either answer: the position has changed, and closing the dialog has brought
    // back the screen with the old answers.
    ShowQuestion(form);
}

void FinishApplication(ApplicationForm& form, ApplicationForm& general) {
    // A form that was quit skips this and still has saved at false from ResetFormState, so the
    // function then only clears the rows and returns.
    if (form.completed) SaveApplication(form, general);
    // 81 blanks a row: the last lands on column 1 of the row below.
    for (uint8_t row = 12; row <= 21; ++row) WriteAt(1, row, std::string(81, ' '), kWhite, kBlack);
    if (!form.saved) return;

    DrawCrunchedAt(4, 14, form.thankYouLetter, static_cast<int16_t>(form.thankYouLetterLength));
    // Eleven blanks hold the longest file name, a prefix of eight characters such as "ANSIAPP."
    // and three letters.
    WriteAt(64, 15, std::string(11, ' '), kBlack, kLightGrey);
    WriteAt(64, 15, UpperText(ApplicationFileName(form, general)), kRed, kLightGrey);
    WriteAt(5, 24, std::string(70, ' '), kBlack, kLightGrey);

    // The colours run along the text, skipping grey on grey; black shows only once, on the
    // first character of the first pass.
    constexpr std::string_view kPrompt = "Press any key";
    uint8_t colour = 0;
    do {
        for (size_t i = 0; i < kPrompt.size(); ++i) {
            if (colour == kLightGrey) colour = 8;
            PutCell(static_cast<uint8_t>(33 + i), 24, static_cast<uint8_t>(kPrompt[i]), colour, kLightGrey);
            // After the first pass the cycle has 14 colours, 1 to 6 and 8 to 15, against 13
            // characters. Each pass therefore starts one colour earlier than the last (14, then
            // 13), which moves the colours one place to the right.
            colour = colour == 15 ? 1 : colour + 1;
        }
        if (!pc::KeyPressed()) pc::Delay(50);
    } while (!pc::KeyPressed());
    uint8_t key = 0;
    bool extended = false;
    // Takes the key that ended the loop; left in the buffer, it would act as a command in the
    // menu.
    ReadKeyExt(key, extended);
}

}  // namespace appgen
