// The viewer's colour-coded text writer and the animated key prompt on row 25.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace viewer {

// Byte 3 followed by a code letter changes the colour; every other byte is shown.
using ColourText = std::string_view;
constexpr char kColourEscape = '\x03';

struct ColourTextState {
    uint8_t LastColour = 0;  // foreground the last code chose; code Z applies it again
};

ColourTextState& ColourState();

// Writes at most the first 150 bytes at the cursor; cursor and attribute stay where the
// text ends.
void WriteColour(ColourText text);
// Letters outside the table change nothing.
void ApplyColourCode(uint8_t code);

// Frame 1, 2 or 3 of the key prompt, 78 cells wide when shown.
const std::string& KeyPromptFrame(int frame);
// Draws frame n (1..3; other steps keep the frame shown) at (1,25), then waits about 500 ms
// or until a key is waiting, without reading it.
void ShowMarqueeFrame(uint8_t n);
// Animates the prompt until a key is waiting; the key stays in the buffer.
void MarqueeUntilKey();
// Animates the prompt until a key is pressed, then reads that key (both bytes of an
// extended key).
void PressKeyMarquee();

}  // namespace viewer
