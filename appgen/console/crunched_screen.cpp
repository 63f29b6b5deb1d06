/*
 * Expands run-length coded screens into the text buffer. Both ShowCrunchedScreen and
 * DrawCrunchedAt end in DecodeCrunched, which walks the stream once, keeping a current attribute
 * and a write position that each code changes or uses. The attribute starts at 0, black on black,
 * so a stream has to set a colour before its text can be seen.
 */
#include "appgen/console/crunched_screen.h"

#include "platform/console.h"
#include "platform/video.h"

namespace appgen {

void DecodeCrunched(const uint8_t* source, FarAddress destination, int16_t length) {
    if (length <= 0 || source == nullptr) return;
    // Positions are byte offsets from the start of the segment, kept wide so that a long run
    // never wraps back onto the screen; cells at or past the screen's end are dropped.
    uint8_t attr = 0;
    int32_t lineStart = destination.offset;
    // New lines count from lineStart, not from the screen's left edge: a drawing begun at offset
    // 338 (column 10, row 3) goes on at 498, column 10 of row 4.
    int32_t position = lineStart;
    const int32_t left = length;
    int32_t at = 0;
    auto put = [&](uint8_t character, int32_t count) {
        for (int32_t i = 0; i < count; ++i, position += 2) {
            if (position + 1 >= kTextScreenBytes) continue;
            pc::PokeWord(destination.segment, static_cast<uint16_t>(position),
                         static_cast<uint16_t>(character | (attr << 8)));
        }
    };
    while (at < left) {
        uint8_t b = source[at++];
        if (b >= crunch::kFirstCharacter) {
            put(b, 1);
        } else if (b <= crunch::kLastForeground) {
            // Keeps the background and the blink bit.
            attr = static_cast<uint8_t>((attr & 0xF0) | b);
        } else if (b <= crunch::kLastBackground) {
            // Mask 8Fh keeps blink and foreground: with attribute 1Fh, code 20 gives background 4
            // and so 4Fh.
            attr = static_cast<uint8_t>((attr & 0x8F) | ((b - crunch::kFirstBackground) << 4));
        } else if (b == crunch::kNewLine) {
            lineStart += 160;
            position = lineStart;
        } else if (b == crunch::kBlankRun) {
            if (left - at < 1) return;  // its count lies past the end
            put(' ', source[at++] + 1);
        } else if (b == crunch::kCharRun) {
            if (left - at < 2) return;
            uint8_t n = source[at++];
            // The count byte holds one less than the run, so 4 gives five copies and 255 gives
            // 256. It is read before the character.
            put(source[at++], n + 1);
        } else if (b == crunch::kBlinkToggle) {
            attr ^= 0x80;
        }
        // 28-31 do nothing.
    }
}

void ShowCrunchedScreen(const uint8_t* source, int16_t length) {
    pc::ClearScreen();
    DecodeCrunched(source, {kColourTextSegment, 0}, length);
}

void ShowCrunchedScreen(const Crunched& screen) { ShowCrunchedScreen(screen.bytes, screen.length); }

void DrawCrunchedAt(uint8_t column, uint8_t row, const uint8_t* source, int16_t length) {
    if (column < 1 || column > 80 || row < 1 || row > 25) return;
    // The range check above keeps the offset between 0 and 3998, the last cell.
    uint16_t offset = static_cast<uint16_t>(((row - 1) * 80 + (column - 1)) * 2);
    DecodeCrunched(source, {kColourTextSegment, offset}, length);
}

void DrawCrunchedAt(uint8_t column, uint8_t row, const Crunched& screen) {
    DrawCrunchedAt(column, row, screen.bytes, screen.length);
}

}  // namespace appgen
