// The dialogs drawn in the grey box over the form screen: yes/no questions, the prompt for a
// usable handle abbreviation and a notice that waits for a key.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "appgen/forms.h"

namespace appgen {

constexpr uint8_t kDialogColumn = 3, kDialogRow = 8;  // top-left corner of the box
constexpr uint8_t kDialogMessageRow = 11;

// The box at column 3, row 8, over whatever is there.
void DrawDialogBox();

// A message of at most 70 characters centred in the box: where it starts and where the
// cursor waits for the answer.
struct DialogPlace {
    std::string message;
    uint8_t messageColumn = 0, cursorColumn = 0;
};
DialogPlace CentredMessage(std::string_view message);

// The screen saved, the box with the message and the cursor, keys read as plain characters
// until Y, y, N, n or Esc (every other key clicks), the screen back. True for Y or y.
bool AskYesNo(const DialogPlace& place);

bool AskEditGeneral();                        // "Edit previously entered General Info [Y/N]?"
bool AskQuit(const ApplicationForm& form);    // "Would you like to quit the ... application"
bool AskSaveData();                           // "Save Data [Y/N]?"
DialogPlace QuitPlace(const ApplicationForm& form);
DialogPlace ClearAllPlace(const ApplicationForm& form);

// Up to three characters of kFileNameChars, ended by the third, Enter or Esc; Backspace takes
// one back. The caller saves and restores the screen around it.
std::string AskAbbreviation();

// The message centred in the box until a key is pressed; the screen under it comes back.
void ShowNotice(std::string_view message);

}  // namespace appgen
