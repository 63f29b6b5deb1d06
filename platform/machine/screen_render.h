// Turns the machine's video state into pixels, as a VGA monitor would show it.
#pragma once
#include <array>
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

// A rectangle of picture pixels; empty when w or h is 0.
struct PixelRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool Empty() const { return w <= 0 || h <= 0; }
    bool operator==(const PixelRect&) const = default;
};

// What a picture was last drawn from, so that the next drawing can leave alone what did not
// change. A fresh memo makes the next drawing whole.
struct PictureMemo {
    bool valid = false;
    uint16_t mode = 0;
    int width = 0, height = 0;
    // text modes
    std::array<uint8_t, 4000> cells{};       // character and attribute of each cell
    std::array<uint32_t, 16> colours{};      // the attribute colours through the DAC
    bool blinkVisible = true;
    bool blinkEnabled = true;                // the attribute controller's, as last drawn
    int cursorCell = -1;                     // the cell the cursor is drawn in, -1 none
    int cursorFirst = 0, cursorLast = 0;     // its lines
};

// What a text attribute shows: foreground 0-15; while the blink is enabled a background 0-7
// with bit 7 blinking the cell, while it is off a background 0-15 that takes bit 7 as its
// intensity and never blinks.
struct AttributeLook {
    int foreground = 0, background = 0;
    bool blinks = false;
};
inline AttributeLook LookOf(uint8_t attr, bool blinkEnabled) {
    if (blinkEnabled) return {attr & 15, (attr >> 4) & 7, (attr & 0x80) != 0};
    return {attr & 15, attr >> 4, false};
}

uint32_t DacColour(const Machine& m, int index);

// What text cells are drawn with as the machine stands: the sixteen attribute colours through
// the DAC, and the blink enable.
struct TextLook {
    std::array<uint32_t, 16> colours{};
    bool blinkEnabled = true;
};
TextLook TextLookOf(const Machine& m);
// One row of 80 text cells (character and attribute each) as the text mode draws it, without a
// cursor: 720 x 16 pixels from `origin`, `stride` pixels a line.
void DrawTextRow(const TextLook& look, const uint8_t* cells, uint32_t* origin, int stride, bool blinkVisible = true);
// The DAC entry an attribute colour (0-15) shows in text and 16-colour modes.
int AttributeDacIndex(const Machine& m, int colour);
void RenderPicture(const Machine& m, Picture& out, const RenderOptions& options = {});
// Brings `out` to what RenderPicture would give, drawing again only what differs from the
// memo (in text modes cell by cell; in graphics modes the rows whose pixels changed); gives
// the rectangle that holds every pixel that changed.
PixelRect UpdatePicture(const Machine& m, Picture& out, PictureMemo& memo, const RenderOptions& options = {});

}  // namespace pc::machine
