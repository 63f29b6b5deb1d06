/*
 * Runs the generator from the title screen through the menu to the goodbye screen. AppgenMain sets
 * up the state, saves the user's screen and hands over to MenuLoop, which starts an application
 * for each chosen item until Esc asks to leave. An application first passes through General Info,
 * shared by all kinds, and then through its own form. The functions work on the one Generator
 * record, and screens are changed while the palette is faded out at the start and end of the run.
 */
#include "appgen/shell.h"

#include <string>

#include "appgen/appgen.h"
#include "appgen/console/beeps.h"
#include "appgen/console/console_state.h"
#include "appgen/console/crunched_screen.h"
#include "appgen/console/cursor_shape.h"
#include "appgen/console/direct_video.h"
#include "appgen/console/keys.h"
#include "appgen/console/menu_bars.h"
#include "appgen/console/note_queue.h"
#include "appgen/console/palette_fades.h"
#include "appgen/console/screen_stack.h"
#include "appgen/dialogs.h"
#include "appgen/form_editor.h"
#include "appgen/forms.h"
#include "appgen/generator_state.h"
#include "appgen/screens/crunched_screens.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/timer.h"

namespace appgen {

namespace {

using namespace pc::colour;
using namespace pc::key;

constexpr uint8_t kFadeSteps = 84;
constexpr uint16_t kTitleWaitMs = 1500, kGoodbyeWaitMs = 2000;
constexpr uint32_t kSweepStepMs = 75, kBarMoveMs = 15;
constexpr int16_t kChoiceHz = 100, kChoiceLength = 2;

// The first letter of each label, re-coloured yellow on light grey; typing it in either case
// starts the item.
struct HotLetter {
    char letter;
    uint8_t column, row;
};
// Stands in item order, because ItemOfLetter turns the index into the item number: P is third and
// so starts form 3, the coder form.
constexpr HotLetter kHotLetters[kMenuButtons] = {
    {'A', 11, 6}, {'V', 12, 9}, {'P', 11, 12}, {'C', 13, 15}, {'D', 8, 18},
};

void FadeInSaved() { FadeIn(Generator().savedPalette, 0, 255, kFadeSteps); }
void FadeOutSaved() { FadeOut(Generator().savedPalette, 0, 255, kFadeSteps); }

// Draws no bars, which is left to SweepBars or RedrawMenu. The letters are coloured after the
// picture, as drawing it would cover them.
void DrawMenuScreen() {
    pc::SetTextAttr(0x07);
    ShowCrunchedScreen(screens::kMenu);
    for (const HotLetter& h : kHotLetters) PutAttr(h.column, h.row, kYellow, kLightGrey);
}

// The item whose hot letter this character is, or 0.
uint8_t ItemOfLetter(uint8_t key) {
    // Folds small letters to capitals, so "v" becomes "V" and gives item 2.
    if (key >= 'a' && key <= 'z') key = static_cast<uint8_t>(key - 'a' + 'A');
    for (uint8_t item = 1; item <= kMenuButtons; ++item)
        if (kHotLetters[item - 1].letter == key) return item;
    // Items start at 1, so 0 can mean none and MenuLoop can test the result directly.
    return 0;
}

// Items 1 to 5 equal the form indexes, which makes the cast valid. The bar's position is not
// changed, so after a start by letter the menu returns with the bar where it was.
void StartItem(uint8_t item) {
    Beep(kChoiceHz, kChoiceLength);
    RunApplication(static_cast<FormIndex>(item));
    RedrawMenu();
}

void ShowTitle() {
    // The palette goes dark before the picture is drawn, so the title is first seen through the
    // fade.
    BlackOut(0, 255);
    ShowCrunchedScreen(screens::kTitle);
    FadeInSaved();
    WaitKey(kTitleWaitMs);
    FadeOutSaved();
}

void SweepBars() {
    for (uint8_t item = 1; item <= kMenuButtons; ++item) {
        SinkBar(item);
        pc::Delay(kSweepStepMs);
        RaiseBar(item);
    }
    // The way back starts at the last item again, so that bar sinks twice in a row; the sweep ends
    // with item 1 selected.
    for (uint8_t item = kMenuButtons; item >= 1; --item) {
        SinkBar(item);
        pc::Delay(kSweepStepMs);
        RaiseBar(item);
    }
    Generator().menuItem = 1;
    SinkBar(1);
}

void CloseGenerator() {
    FlushNotes();
    FadeOutSaved();
    ShowCrunchedScreen(screens::kGoodbye);
    FadeInSaved();
    WaitKey(kGoodbyeWaitMs);
    FadeOutSaved();
    // Brings back the screen saved in AppgenMain while the palette is dark. The credit line must
    // come after it or it would be overwritten.
    RestoreScreen();
    WriteAt(1, 1, std::string(kCreditLine) + std::string(kCreditName), kLightMagenta, kBlack);
    FadeInSaved();
    CursorOn();
}

}  // namespace

void StartGenerator() {
    // Comes first because it empties the whole record; the prompts and the palette stored below
    // would be lost if it ran after them.
    ResetGenerator();
    BuildForms(Generator().forms);
    // General Info gets its starting position only here, once a run, which lets a later
    // application go on where it was left.
    ResetFormState(Generator().forms[kGeneralInfo]);
    ChooseScreenMemory();
    GetPalette(Generator().savedPalette, 0, 255);
}

void RedrawMenu() {
    DrawMenuScreen();
    for (uint8_t item = 1; item <= kMenuButtons; ++item) RaiseBar(item);
    SinkBar(Generator().menuItem);
}

// Only the sign of step counts, and the ends wrap: back from item 1 leads to 5, on from 5 leads to
// 1. The new bar sinks 15 ms before the old one rises, so both are down for a moment.
void MoveBar(int step) {
    GeneratorState& g = Generator();
    g.previousMenuItem = g.menuItem;
    if (step < 0) g.menuItem = g.menuItem == 1 ? kMenuButtons : static_cast<uint8_t>(g.menuItem - 1);
    else g.menuItem = g.menuItem == kMenuButtons ? 1 : static_cast<uint8_t>(g.menuItem + 1);
    SinkBar(g.menuItem);
    pc::Delay(kBarMoveMs);
    RaiseBar(g.previousMenuItem);
}

void RunApplication(FormIndex kind) {
    GeneratorState& g = Generator();
    ApplicationForm& form = g.forms[kind];
    ApplicationForm& general = g.forms[kGeneralInfo];
    pc::ClearScreen();
    ResetFormState(form);  // its answers from an earlier application stay
    ShowIntroPage(form);
    uint8_t key = 0;
    bool extended = false;
    ReadKeyExt(key, extended);
    ShowFormScreen();
    // General Info goes on where it was left; once completed it is offered again, not forced.
    if (!g.generalFormDone || AskEditGeneral()) g.generalFormDone = EditForm(general);
    // Quitting General Info ends the application here with nothing saved, even if it had been
    // completed before. The flag is then false, so the next application opens General Info without
    // asking.
    if (!g.generalFormDone) return;
    // The result is not needed: a form that was quit has completed at false, and FinishApplication
    // goes by that.
    EditForm(form);
    FinishApplication(form, general);
}

void MenuLoop() {
    GeneratorState& g = Generator();
    // A reference, so each read leaves its flag in the shared console state and not just in this
    // loop.
    bool& extended = Console().keys.ExtendedKey;
    while (!g.exitRequested) {
        if (!pc::KeyPressed()) continue;
        uint8_t key = 0;
        ReadKeyExt(key, extended);
        // Has to be tested before the characters, since scan codes overlap with letters: F7 has
        // scan code 65, which is also "A".
        if (extended) {
            if (key == pc::scan::kUp || key == pc::scan::kDown) {
                MoveBar(key == pc::scan::kUp ? -1 : 1);
                Click();
            }
        } else if (key == kEsc) {
            Click();
            g.exitRequested = true;
        } else if (key == kEnter) {
            StartItem(g.menuItem);
        } else if (uint8_t item = ItemOfLetter(key)) {
            StartItem(item);
        }
    }
}

void AppgenMain() {
    ResetConsole();
    StartConsole();
    StartGenerator();
    // Must come before the first drawing, as this is the screen CloseGenerator puts back at the
    // end.
    SaveScreen();
    CursorOff();
    ShowTitle();
    // Drawn in the dark left by the title's fade-out; the bars follow only with SweepBars, once
    // the menu is visible.
    DrawMenuScreen();
    FadeInSaved();
    while (pc::KeyPressed()) pc::ReadKey();  // keys typed during the fades are not menu keys
    SweepBars();
    MenuLoop();
    CloseGenerator();
}

}  // namespace appgen
