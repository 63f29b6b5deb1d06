// The six forms' questions, titles, file prefixes and letters.
#include "appgen/forms.h"

#include <span>

#include "appgen/screens/crunched_screens.h"

namespace appgen {

namespace {

// One entry of a form's table. The line count must be 1 to 6, because the editor uses it to index
// the six answer strings of a Question.
struct QuestionText {
    const char* prompt;
    uint8_t lineCount;
};

// The prompts are the program's vocabulary: they are shown and written to the file exactly as
// they stand here, spaces included.
constexpr QuestionText kGeneralQuestions[] = {
    {"Full real name:", 1},
    {"Current Handle:", 1},
    {"Please enter a three letter abbreviation for your handle:", 1},
    {"Other Aliases:", 1},
    {"Group Affiliations", 2},
    {"Birthdate:", 1},
    {"Address:", 1},
    {"City:", 1},
    {"State:", 1},
    {"Occupation", 1},
    {"Voice Phone number:", 1},
    {"Modem Type & Speed used for outgoing call", 1},
    {"Years Computer Experience:", 1},
    {"Years calling bulletin boards systems", 1},
    {"Do you run a BBS? [Yes/No]", 1},
    {"BBS Name:", 1},
    {"Phone Number(s):", 1},
};

// The first and the sixth prompt are exactly 70 characters long, the most StoreText keeps;
// anything added to them would be cut from the end.
constexpr QuestionText kAnsiQuestions[] = {
    {"Have you ever taken any art classes in school or college? If so which?", 1},
    {"How long do you spend on each ANSi (On Average)?", 1},
    {"Which do you prefer, Multiple or Single paged ANSi?", 1},
    {"Do you prefer Still Life or Animated ANSi?", 1},
    {"How long have you been creating ANSi Artwork?", 1},
    {"Where do you get ideas for your Artwork (Yer Head, Comics, Etc. Etc.)?", 1},
    {"What program do you use for ANSi?", 1},
    {"How would you rate yourself? (Novice - Intermediate - Expert)", 1},
};

// The number of questions is taken from the table's size, so adding or removing an entry needs no
// count changed elsewhere.
constexpr QuestionText kVgaQuestions[] = {
    {"Have you ever taken any art classes in school or college? If so which?", 1},
    {"How long do you spend on each VGA (On Average)?", 1},
    {"Do you prefer Still Life or Animated VGA?", 1},
    {"How long have you been creating VGA Artwork?", 1},
    {"Where do you get ideas for your Artwork (Yer Head, Comics, Etc. Etc.)?", 1},
    {"What program(s) do you use for VGA?", 1},
    {"How would you rate yourself? (Novice - Intermediate - Expert)", 1},
};

// The last question offers five lines, the most of any form. Enter walks through all five, empty
// or not, before the form counts as completed.
constexpr QuestionText kCoderQuestions[] = {
    {"What languages can you program affluently in?", 1},
    {"What compilers do you use to program with?", 1},
    {"What operating systems can you program? (MS-DOS,WIN,OS/2,Unix,Mac)", 2},
    {"What type of programs have you written in the past?", 2},
    {"How many years have you been programming?", 1},
    {"How many hours per week can you devote to programming for ZENTO?", 1},
    {"What support can you provide for ZENTO programmers? (source,librarys)", 2},
    {"Can you call the ZENTO HQ for assignments and program deliverys?", 1},
    {"What else can you contribute to ZENTO?", 5},
};

constexpr QuestionText kCourierQuestions[] = {
    {"How many boards can you distribute our monthly paks to?", 1},
    {"Do you call LD frequently?", 1},
    {"Can you call the WHQ atleast once a Week for instructions and updates?", 1},
};

constexpr QuestionText kDistributionQuestions[] = {
    {"NUP:", 1},
    {"Software Used:", 1},
    {"Number of Nodes:", 1},
    {"Modem Type & Speed:", 1},
    {"BBS Topic/Theme:", 1},
    {"Board Affiliations", 3},
    {"Storage Dedicated to the BBS:", 1},
    {"User usage percentage?  (100 Users, 25 daily calls = 25%)", 1},
};

// The span carries the length of its table along, which lets tables of different sizes stand in
// one array.
struct FormText {
    const char* title;
    const char* filePrefix;
    std::span<const QuestionText> questions;
};

// The order must follow FormIndex, since the index picks the row here and, less one, the letters:
// kCoderForm is 3, so it takes this table's fourth row and the third intro page and thank-you
// letter.
constexpr FormText kForms[kFormCount] = {
    {"General Info", "", kGeneralQuestions},
    {"Ansi Artist Info", "ANSIAPP.", kAnsiQuestions},
    {"Vga Artist Info", "VGAAPP.", kVgaQuestions},
    {"Coder Info", "CODEAPP.", kCoderQuestions},
    {"Courier Info", "COURAPP.", kCourierQuestions},
    {"Distribution Site Info", "DISTAPP.", kDistributionQuestions},
};

// General Info is the longest table, 17 questions against room for 20, so this check covers the
// others only while they stay shorter.
static_assert(std::size(kGeneralQuestions) <= kMaxQuestions);

}  // namespace

// A text shorter than the limit is stored whole and an empty one empties the field; starting at 0,
// substr cannot throw.
void StoreText(std::string& field, std::string_view text, size_t maxLength) {
    field.assign(text.substr(0, maxLength));
}

// Gives no form a position: the question and line numbers still hold their initial 0, so
// ResetFormState has to run before a form is edited.
void BuildForms(FormSet& forms) {
    for (int i = 0; i < kFormCount; ++i) {
        ApplicationForm& form = forms[i];
        const FormText& text = kForms[i];
        form.title = text.title;
        form.filePrefix = text.filePrefix;
        form.questionCount = static_cast<uint8_t>(text.questions.size());
        for (size_t q = 0; q < text.questions.size(); ++q) {
            StoreText(form.questions[q].prompt, text.questions[q].prompt);
            form.questions[q].lineCount = text.questions[q].lineCount;
        }
        // General Info has no letters and its index less one would be -1, so its pointers stay
        // null and its lengths 0.
        if (i == kGeneralInfo) continue;
        // The letters are stored in menu order, the order of forms 1 to 5.
        const screens::Crunched& intro = screens::kIntroPages[i - 1];
        const screens::Crunched& thanks = screens::kThankYouLetters[i - 1];
        // Only the address is kept, not a copy of the bytes, so the screen data must live as long
        // as the forms.
        form.introPage = intro.bytes;
        // The drawing code later turns this length into an int16_t, so a letter must not be longer
        // than 32767 bytes.
        form.introPageLength = static_cast<uint16_t>(intro.length);
        form.thankYouLetter = thanks.bytes;
        form.thankYouLetterLength = static_cast<uint16_t>(thanks.length);
    }
}

void ResetFormState(ApplicationForm& form) {
    form.completed = false;
    form.saved = false;
    form.cursorColumn = 0;
    // Questions and lines count from 1, and Current and CurrentAnswer subtract 1 to index; with
    // either number at 0 they would reach outside their arrays.
    form.currentQuestion = 1;
    form.currentLine = 1;
}

// Tied to the order of the General Info table: question 3 is index 2, so putting a question in
// front of it would make another answer the file's extension.
std::string& AbbreviationLine(ApplicationForm& general) {
    return general.questions[kAbbreviationQuestion - 1].answers[0];
}

std::string ApplicationFileName(const ApplicationForm& form, const ApplicationForm& general) {
    const std::string& abbreviation = general.questions[kAbbreviationQuestion - 1].answers[0];
    // A shorter abbreviation is used as it is: "ab" in the coder form gives "CODEAPP.ab", and an
    // empty one leaves just the prefix.
    return form.filePrefix + abbreviation.substr(0, 3);
}

}  // namespace appgen
