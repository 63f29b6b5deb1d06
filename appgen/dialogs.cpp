// The dialog box and the questions asked in it.
#include "appgen/dialogs.h"

#include "appgen/application_file.h"
#include "appgen/console/beeps.h"
#include "appgen/console/crunched_screen.h"
#include "appgen/console/cursor_shape.h"
#include "appgen/console/direct_video.h"
#include "appgen/console/keys.h"
#include "appgen/console/screen_stack.h"
#include "appgen/console/text_functions.h"
#include "appgen/screens/crunched_screens.h"
#include "platform/console.h"
#include "platform/keyboard.h"

namespace appgen {

namespace {

using namespace pc::colour;
using namespace pc::key;

// Shows the box with its message and cursor, on a screen the caller has saved.
void ShowInBox(const DialogPlace& place) {
    // The box goes first because its picture covers the message row; drawn later, it would wipe
    // out the text.
    DrawDialogBox();
    WriteAt(place.messageColumn, kDialogMessageRow, place.message, kBlack, kLightGrey);
    pc::GotoXY(place.cursorColumn, kDialogMessageRow);
}

}  // namespace

void DrawDialogBox() {
    DrawCrunchedAt(kDialogColumn, kDialogRow, screens::kDialogBox);
}

// The cut to 70 characters keeps c at 4 or more, so both columns stay on the screen. The cursor
// lands on the text's last character but one, which is the middle one of the three blanks that end
// a question. A text of 59 characters gives c = 21 / 2 - 1 = 9, so it fills columns 11 to 69 and
// the cursor waits at 68.
DialogPlace CentredMessage(std::string_view message) {
    DialogPlace place;
    place.message = LeftText(message, kMaxLineLength);
    int length = static_cast<int>(place.message.size());
    int c = (80 - length) / 2 - 1;
    place.messageColumn = static_cast<uint8_t>(c + 2);
    place.cursorColumn = static_cast<uint8_t>(c + length);
    return place;
}

// Esc leaves the loop like N and gives false, so a caller cannot tell a refusal from an escape.
// The cursor goes off again before the saved screen returns.
bool AskYesNo(const DialogPlace& place) {
    PushScreen();
    ShowInBox(place);
    CursorOn();
    uint8_t key = 0;
    for (;;) {
        // An extended key comes as 0, which clicks, and then its scan code, judged as a
        // character.
        key = pc::ReadKey();
        if (key == 'Y' || key == 'y' || key == 'N' || key == 'n' || key == kEsc) break;
        Click();
    }
    CursorOff();
    PopScreen();
    return key == 'Y' || key == 'y';
}

bool AskEditGeneral() {
    // These columns are fixed by hand, not computed: 46 characters from column 20 end at 65, which
    // puts the cursor on the middle trailing blank, as CentredMessage would.
    return AskYesNo({"Edit previously entered General Info [Y/N]?   ", 20, 64});
}

DialogPlace QuitPlace(const ApplicationForm& form) {
    return CentredMessage("Would you like to quit the " + form.title + " application [Y/N]?   ");
}

DialogPlace ClearAllPlace(const ApplicationForm& form) {
    return CentredMessage("Would you like to Clear the Entire " + form.title + " application [Y/N]?   ");
}

bool AskQuit(const ApplicationForm& form) { return AskYesNo(QuitPlace(form)); }

bool AskSaveData() { return AskYesNo({"Save Data [Y/N]?   ", 30, 47}); }

std::string AskAbbreviation() {
    DrawDialogBox();
    // The text is 57 characters long and its bracket falls on column 64, so the first of the three
    // dots is at column 65, where the cursor is set. Rewording the prompt means moving that column
    // too.
    WriteAt(12, kDialogMessageRow, "Please Enter a Valid 3 Letter Apreviation of Handle [...]", kBlack,
            kLightGrey);
    pc::GotoXY(65, kDialogMessageRow);
    CursorOn();
    pc::TextColor(kRed);
    pc::TextBackground(kLightGrey);
    std::string typed;
    // Runs in step with the length of typed: both grow with an accepted character and shrink with
    // Backspace. It also tells how many dots have been overwritten.
    int count = 0;
    for (;;) {
        uint8_t key = 0;
        bool extended = false;
        // The flag is not looked at: an extended key counts as the character of its scan code.
        ReadKeyExt(key, extended);
        if (IsFileNameChar(key)) {
            ++count;
            if (typed.size() < 3) typed += static_cast<char>(key);
            pc::WriteChar(key);
            if (count == 3) break;
        } else if (key == kBackspace) {
            if (count == 0) {
                Click();
            } else {
                --count;
                // The first backspace steps onto the last letter, the dot replaces it and moves
                // the cursor on, and the second backspace steps back to await the next letter.
                pc::WriteChar(kBackspace);
                pc::WriteChar('.');
                pc::WriteChar(kBackspace);
                typed = LeftText(typed, static_cast<uint8_t>(count));
            }
        } else if (key == kEsc || key == kEnter) {
            // Esc and Enter both end the prompt with whatever has been typed, so the result may be
            // empty or shorter than three characters and the caller has to check it.
            break;
        } else {
            Click();
        }
    }
    CursorOff();
    return typed;
}

void ShowNotice(std::string_view message) {
    PushScreen();
    ShowInBox(CentredMessage(message));
    uint8_t key = 0;
    bool extended = false;
    // Both the key and its flag are thrown away; the read serves only to wait and to take the key
    // out of the way of the next reader.
    ReadKeyExt(key, extended);
    PopScreen();
}

}  // namespace appgen
