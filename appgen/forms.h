// The generator's six forms: the general questions asked in every application and one set of
// questions for each kind of membership, with the letters each kind shows and the start of the
// application file's name.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace appgen {

constexpr int kFormCount = 6;
constexpr int kMaxQuestions = 20;
constexpr int kAnswerLines = 6;
constexpr int kMaxLineLength = 70;  // the longest prompt and the longest answer line

// Where each form sits in the generator's six; 1 to 5 follow the menu's items.
enum FormIndex : int {
    kGeneralInfo = 0,
    kAnsiArtistForm = 1,
    kVgaArtistForm = 2,
    kCoderForm = 3,
    kCourierForm = 4,
    kDistributionSiteForm = 5,
};

// General Info's question whose first answer line is the handle abbreviation, the extension
// of the application file (counted from 1, as the editor counts).
constexpr int kAbbreviationQuestion = 3;

struct Question {
    std::string prompt;                           // at most 70 characters
    std::array<std::string, kAnswerLines> answers;  // each at most 70 characters
    uint8_t lineCount = 0;                        // answer lines offered, 1 to 6
};

struct ApplicationForm {
    const uint8_t* introPage = nullptr;  // crunched letter shown first; none for General Info
    uint16_t introPageLength = 0;
    const uint8_t* thankYouLetter = nullptr;  // crunched letter shown after saving
    uint16_t thankYouLetterLength = 0;
    std::array<Question, kMaxQuestions> questions;
    std::string filePrefix;  // "ANSIAPP." and so on; empty for General Info
    std::string title;
    bool completed = false;  // left through the last answer line of the last question
    bool saved = false;      // the application file was written in this application
    uint8_t currentLine = 0;      // 1 to the question's lineCount
    uint8_t currentQuestion = 0;  // 1 to questionCount
    uint8_t cursorColumn = 0;     // 0 to 70: the length of the current line after every step
    uint8_t questionCount = 0;

    // The question and the answer line the editor stands on (both counted from 1).
    Question& Current() { return questions[currentQuestion - 1]; }
    std::string& CurrentAnswer() { return Current().answers[currentLine - 1]; }
};

using FormSet = std::array<ApplicationForm, kFormCount>;

// Sets titles, prefixes, question counts, prompts, line counts and the letters of all six
// forms; answers and the editor's fields are left as they are.
void BuildForms(FormSet& forms);

// Back to question 1, line 1, column 0, neither completed nor saved; answers stay.
void ResetFormState(ApplicationForm& form);

// The first answer line of General Info's abbreviation question.
std::string& AbbreviationLine(ApplicationForm& general);

// The name of a kind's application file: its prefix and the first three characters of the
// abbreviation, as typed (the letter shows it in capitals).
std::string ApplicationFileName(const ApplicationForm& form, const ApplicationForm& general);

// Stores a text in a field that holds at most maxLength characters, keeping its start.
void StoreText(std::string& field, std::string_view text, size_t maxLength = kMaxLineLength);

}  // namespace appgen
