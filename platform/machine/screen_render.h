// Turns the machine's video state into pixels, as a VGA monitor would show it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine/machine.h"

namespace pc::machine {

// The VGA 8x16 font of console-data, code page 437 order.
struct VgaFont {
    std::vector<uint8_t> glyphs;  // 256 x 16 rows, bit 7 leftmost
    std::string error;            // why it could not be loaded
};
const VgaFont& TheFont();

struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;  // 0xRRGGBB, row by row
};

struct RenderOptions {
    bool blinkVisible = true;   // blinking characters in their visible phase
    bool cursorVisible = true;  // the cursor in its visible phase
};

uint32_t DacColour(const Machine& m, int index);
// The DAC entry an attribute colour (0-15) shows in text and 16-colour modes.
int AttributeDacIndex(const Machine& m, int colour);
void RenderPicture(const Machine& m, Picture& out, const RenderOptions& options = {});

}  // namespace pc::machine
