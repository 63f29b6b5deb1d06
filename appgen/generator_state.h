// The generator's program-wide state: the menu's position, the exit request, the General Info
// flag and the palette every fade goes to and from. One record for the whole run.
#pragma once
#include <cstdint>

#include "appgen/console/menu_bars.h"
#include "appgen/console/palette_fades.h"
#include "appgen/forms.h"

namespace appgen {

// The menu's items are its buttons, 1 to kMenuButtons.
struct GeneratorState {
    bool generalFormDone = false;  // General Info was completed the last time it was edited
    uint8_t menuItem = 1;          // 1-5: the item under the bar
    uint8_t previousMenuItem = 1;  // the item the bar left at its last move
    bool exitRequested = false;    // Esc in the menu
    Palette savedPalette{};        // read from the DAC at start-up, before anything is drawn
    FormSet forms;                 // General Info and the five kinds; answers live for the run
    // The screen the save operations copy is kept beside the copies, in the console library's
    // screen saves; the start-up chooses it there.
};

GeneratorState& Generator();
// Every field back to its initial value.
void ResetGenerator();

}  // namespace appgen
