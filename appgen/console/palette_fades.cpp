/*
 * Moves ranges of colours between tables and the VGA DAC, and fades them in steps. Every write,
 * fades and BlackOut included, goes through SetPalette, whose wait for the retrace is the only
 * pacing a fade has. FadeIn and FadeOut share WriteStep and differ only in the direction of k.
 */
#include "appgen/console/palette_fades.h"

#include "platform/palette.h"

namespace appgen {

namespace {

// Out-of-contract ranges are cut to the table rather than read or written past it.
bool Valid(uint16_t first, uint16_t& last) {
    if (last > 255) last = 255;
    // A range starting above 255 fails here once last is cut: 300 to 400 becomes 300 to 255.
    return first <= last;
}

// One write of the range at k of steps, from the caller's table (kept unchanged).
void WriteStep(const Palette& copy, Palette& work, uint16_t first, uint16_t last, unsigned k, unsigned steps) {
    for (unsigned i = first * 3u; i < (last + 1u) * 3u; ++i)
        work[i] = static_cast<uint8_t>(copy[i] * k / steps);
    SetPalette(work, first, last);
}

}  // namespace

void SetPalette(const Palette& table, uint16_t first, uint16_t last) {
    if (!Valid(first, last)) return;
    while (!(pc::InPort(pc::kInputStatus1) & pc::kRetraceBit)) {
    }
    // The DAC moves to the next entry after three data bytes, so one index write serves the whole
    // range.
    pc::OutPort(pc::kDacWriteIndex, static_cast<uint8_t>(first));
    for (unsigned i = first * 3u; i < (last + 1u) * 3u; ++i) pc::OutPort(pc::kDacData, table[i]);
}

void GetPalette(Palette& table, uint16_t first, uint16_t last) {
    if (!Valid(first, last)) return;
    pc::OutPort(pc::kDacReadIndex, static_cast<uint8_t>(first));
    for (unsigned i = first * 3u; i < (last + 1u) * 3u; ++i) table[i] = pc::InPort(pc::kDacData);
}

void BlackOut(uint16_t first, uint16_t last) {
    const Palette black{};
    SetPalette(black, first, last);
}

void FadeIn(const Palette& table, uint16_t first, uint16_t last, uint8_t steps) {
    if (steps == 0) {
        SetPalette(table, first, last);
        return;
    }
    const Palette copy = table;
    Palette work{};
    for (unsigned k = 0; k <= steps; ++k) WriteStep(copy, work, first, last, k, steps);
}

void FadeOut(const Palette& table, uint16_t first, uint16_t last, uint8_t steps) {
    if (steps == 0) {
        BlackOut(first, last);
        return;
    }
    const Palette copy = table;
    Palette work{};
    // The test comes before the decrement, so the body still runs for k = 0 and the fade ends on
    // full black.
    for (unsigned k = steps + 1u; k-- > 0;) WriteStep(copy, work, first, last, k, steps);
}

}  // namespace appgen
