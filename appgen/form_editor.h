// The full-screen editor that walks through one form's questions, the pages around it and the
// closing screen of an application.
#pragma once
#include <cstdint>

#include "appgen/forms.h"

namespace appgen {

// The editor's screen places.
constexpr uint8_t kAnswerColumn = 6;   // answer line k stands on row 15 + k from here
constexpr uint8_t kAnswerRowBase = 15;
constexpr uint8_t kPromptRow = 13;

// The spinner that marks the cursor cell while the editor waits for a key: right, down, left
// and up triangles, one step per 1000 keyboard polls and 15 ms.
constexpr uint8_t kSpinnerGlyphs[4] = {16, 31, 17, 30};
constexpr int kSpinnerPolls = 1000;
constexpr uint32_t kSpinnerPauseMs = 15;

void ShowIntroPage(const ApplicationForm& form);  // over a cleared screen
void ShowFormScreen();                            // over a cleared screen

// Edits the form from the question and line it stands on; true when the applicant left the
// last line of the last question with Enter or Tab, false when they quit.
bool EditForm(ApplicationForm& form);

void ShowQuestion(ApplicationForm& form);  // prompt, counter and answers of the current question
// The offered lines' markers and the answer lines down to the first empty one; a line after an
// empty one is kept but not shown.
void ShowAnswers(ApplicationForm& form);

// The editor's commands; each refused move clicks and changes nothing.
void NextQuestion(ApplicationForm& form);
void PreviousQuestion(ApplicationForm& form);
void NextLine(ApplicationForm& form);
void PreviousLine(ApplicationForm& form);
void AppendChar(ApplicationForm& form, uint8_t c);
void RemoveLastChar(ApplicationForm& form);
void ClearLine(ApplicationForm& form);
// Asks whether to empty every answer of the form; either way back to question 1, line 1.
void AskClearAll(ApplicationForm& form);

// The end of an application: saves a completed form (asking first), then shows the thank-you
// letter with the file's name and a flashing "Press any key" when it was saved.
void FinishApplication(ApplicationForm& form, ApplicationForm& general);

}  // namespace appgen
