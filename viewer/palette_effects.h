// Fades through the VGA palette, the text cursor, and the roster slideshow of F5.
#pragma once
#include <array>
#include <cstdint>

namespace viewer {

using Palette = std::array<uint8_t, 768>;  // 256 x red, green, blue; six bits each

struct PaletteState {
    Palette SavedPalette{};  // the palette the program started with
    Palette work{};          // FadePalette's buffer
};

PaletteState& Palettes();

void SavePalette();
void RestorePalette();
void WhitePalette();
// Darkens the live palette one unit per pass, n + 1 passes, pausing p ms after each.
void FadePalette(uint8_t p, uint8_t n);
void HideCursor();
void ShowCursor();
void ShowRoster();

}  // namespace viewer
