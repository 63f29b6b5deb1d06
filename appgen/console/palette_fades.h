// The VGA DAC palette through its ports: ranges written after a retrace, read back, blacked
// out, and faded up from black or down to it.
#pragma once
#include <array>
#include <cstdint>

namespace appgen {

using Palette = std::array<uint8_t, 768>;  // 256 entries of red, green, blue, 0-63 each

// Waits for a vertical retrace (none when one is in progress), then writes entries first..last
// of table to the same DAC entries in one burst.
void SetPalette(const Palette& table, uint16_t first, uint16_t last);
// Reads DAC entries first..last into the same entries of table; the others stay.
void GetPalette(Palette& table, uint16_t first, uint16_t last);
// DAC entries first..last to black, in one SetPalette.
void BlackOut(uint16_t first, uint16_t last);
// steps + 1 writes, k = 0..steps, each component at (value x k) div steps: black up to table.
void FadeIn(const Palette& table, uint16_t first, uint16_t last, uint8_t steps);
// The same with k = steps down to 0: table down to black.
void FadeOut(const Palette& table, uint16_t first, uint16_t last, uint8_t steps);

}  // namespace appgen
