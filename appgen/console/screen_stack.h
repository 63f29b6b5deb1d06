// Whole-screen copies: one slot for the user's own screen, and a ten-deep stack for dialogs.
#pragma once
#include <array>
#include <cstdint>
#include <memory>

#include "appgen/console/direct_video.h"

namespace appgen {

constexpr int kScreenStackSize = 10;

// A heap copy of the 4000 bytes of the screen with the cursor position it had.
struct SavedScreen {
    std::unique_ptr<std::array<uint8_t, kTextScreenBytes>> cells;
    uint8_t column = 0, row = 0;
};

struct ScreenStack {
    uint8_t depth = 0;                                // entries 1..depth are in use
    std::array<SavedScreen, kScreenStackSize> entries;  // entry k at index k - 1
};

struct ScreenSaves {
    FarAddress screenMemory{kColourTextSegment, 0};  // the screen the copies are taken of
    SavedScreen slot;                                // SaveScreen / RestoreScreen
    ScreenStack stack;                               // PushScreen / PopScreen
};

// Sets screenMemory from the CRT controller port in the BIOS data area: 3D4h gives B800h:0000h,
// any other port B000h:0000h.
void ChooseScreenMemory();

// Copies the screen and the cursor into the single slot (run-time error 203 when there is no memory).
void SaveScreen();
// Puts the slot's copy back and frees it; the cursor goes to the saved column and to the row
// above the saved one (a move to row 0 is ignored, so the cursor then stays where it is).
void RestoreScreen();
// A copy of the screen and the cursor on top of the stack; ignored when ten are stacked.
void PushScreen();
// The top copy back on the screen, the cursor exactly where it was; ignored on an empty stack.
void PopScreen();

}  // namespace appgen
