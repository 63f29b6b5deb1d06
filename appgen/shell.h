// The generator's whole life outside the form editor: start-up, the title, the menu of the five
// kinds of application and its key loop, one application, and the goodbye.
#pragma once
#include <cstdint>
#include <string_view>

#include "appgen/appgen.h"
#include "appgen/forms.h"

namespace appgen {

// The line written over the user's screen at the end, before the author's name.
constexpr std::string_view kCreditLine = "ZENTO Application Generator v2.1 written by ";
constexpr std::string_view kCreditName = "Kilnwright";
static_assert(kCreditLine.starts_with(kTitle), "the credit line names the generator as its screens do");

// The generator state at its start values, the screen the saves copy, the saved palette.
void StartGenerator();
// The menu screen with its hot letters, every bar raised and the selected one pressed.
void RedrawMenu();
// The bar one item up (step -1) or down (+1), wrapping between 1 and 5: the new bar pressed,
// then the old one raised.
void MoveBar(int step);
// One application of a kind other than General Info (the menu's item 1-5 is its form index):
// its intro page, General Info, the kind's form, the save and the thank-you letter.
void RunApplication(FormIndex kind);
// Keys until Esc: the arrows move the bar, Enter and the hot letters start an application.
void MenuLoop();

}  // namespace appgen
