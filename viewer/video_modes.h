// The viewer's graphics layer: VBE detection, mode setting with the mode record, rows of
// 8-bit pixels through the 64 KiB bank window, the DAC palette and the border colour.
#pragma once
#include <array>
#include <cstdint>

#include "platform/video.h"

namespace viewer {

struct VideoModeState {
    // The last mode set, in the layout of VBE function 4F01h. The record is packed, but its
    // fields fall on their natural boundaries when the record itself starts on one.
    alignas(4) pc::VbeModeInfo modeInfo{};
    uint8_t bankedMode = 0;      // 1 after a VBE mode: only then does the window move
    // Planar 16-colour modes: the colour (0-15) each 8-bit index is drawn with.
    std::array<uint8_t, 256> planarColour{};
};

VideoModeState& VideoModes();

bool VesaPresent();
// Sets a standard mode (below 14h) through the BIOS or a VBE mode; true when the mode was set
// and the record knows it.
bool SetVideoMode(uint16_t mode);
// Draws a row of colour indices at the left edge of screen row y; what lies below or right
// of the screen is dropped.
void PutRow(uint16_t y, const uint8_t* row, uint16_t width);
// Converts entries 0 to entries - 1 of the palette buffer from 8 to 6 bits in place and loads
// all 256 DAC registers from it. 0 entries: nothing at all.
void LoadPalette(uint16_t entries);
void SetBorderColour(uint8_t colour);

}  // namespace viewer
