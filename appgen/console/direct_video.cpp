/*
 * Stores characters and attributes straight into text memory at the segment held in the console
 * state. PutCell and PutAttr turn a column and row into a byte offset and drop what lies off the
 * screen, and WriteAt sends its text through PutCell. On a monochrome screen ChooseVideoSegment
 * has to run before them, as the segment starts out as B800h.
 */
#include "appgen/console/direct_video.h"

#include <algorithm>

#include "appgen/console/console_state.h"
#include "platform/video.h"

namespace appgen {

namespace {

bool OnScreen(int column, int row) { return column >= 1 && column <= 80 && row >= 1 && row <= 25; }

uint16_t CellOffset(int column, int row) { return static_cast<uint16_t>(((row - 1) * 80 + (column - 1)) * 2); }

// A foreground above 15 carries into the background bits, as the shift-and-add does on the PC.
uint8_t Attribute(uint8_t foreground, uint8_t background) {
    // Foreground 20 on background 1 gives 36 (24h), which shows as colour 4 on background 2.
    return static_cast<uint8_t>(background * 16 + foreground);
}

}  // namespace

void ChooseVideoSegment() {
    uint8_t mode = pc::PeekByte(pc::kBiosDataSegment, pc::kBiosVideoMode);
    Console().video.VideoSegment = mode == 7 ? kMonoTextSegment : kColourTextSegment;
}

void PutCell(uint8_t column, uint8_t row, uint8_t character, uint8_t foreground, uint8_t background) {
    if (!OnScreen(column, row)) return;
    uint16_t cell = static_cast<uint16_t>(character | (Attribute(foreground, background) << 8));
    pc::PokeWord(Console().video.VideoSegment, CellOffset(column, row), cell);
}

void PutAttr(uint8_t column, uint8_t row, uint8_t foreground, uint8_t background) {
    if (!OnScreen(column, row)) return;
    // The attribute is the cell's high byte, one past its character.
    pc::PokeByte(Console().video.VideoSegment, static_cast<uint16_t>(CellOffset(column, row) + 1),
                 Attribute(foreground, background));
}

void WriteAt(uint8_t column, uint8_t row, std::string_view text, uint8_t foreground, uint8_t background) {
    text = text.substr(0, std::min<size_t>(text.size(), 255));
    int c = column, r = row;
    for (char ch : text) {
        if (r > 25) break;  // the row never wraps: the rest would fall below the screen
        PutCell(static_cast<uint8_t>(c), static_cast<uint8_t>(r), static_cast<uint8_t>(ch), foreground, background);
        if (c < 80) {
            ++c;
        } else {
            // Column 80 of row 25 leads to row 26, where the loop stops.
            c = 1;
            ++r;
        }
    }
}

}  // namespace appgen
