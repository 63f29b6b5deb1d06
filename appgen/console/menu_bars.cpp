#include "appgen/console/menu_bars.h"

#include "appgen/console/direct_video.h"
#include "platform/console.h"

namespace appgen {

namespace {

using namespace pc::colour;

// Left and top edges in one colour, right and bottom edges in the other; the corner at the
// top right goes with the right edge and the one at the bottom left with the left edge.
void ColourBar(uint8_t n, uint8_t topLeft, uint8_t bottomRight) {
    if (n < 1 || n > kMenuButtons) return;
    const uint8_t r = static_cast<uint8_t>(3 * n);
    PutAttr(6, r + 4, topLeft, kLightGrey);
    PutAttr(6, r + 3, topLeft, kLightGrey);
    for (uint8_t c = 6; c <= 25; ++c) PutAttr(c, r + 2, topLeft, kLightGrey);
    PutAttr(26, r + 2, bottomRight, kLightGrey);
    PutAttr(26, r + 3, bottomRight, kLightGrey);
    for (uint8_t c = 26; c >= 7; --c) PutAttr(c, r + 4, bottomRight, kLightGrey);
}

}  // namespace

void RaiseBar(uint8_t n) { ColourBar(n, kWhite, kBlack); }
void SinkBar(uint8_t n) { ColourBar(n, kBlack, kWhite); }

}  // namespace appgen
