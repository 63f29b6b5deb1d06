// Shows one GIF file: the size test, the mode for the picture, the decode, the key wait and
// the way back to the text screen, with the messages of each failure.
#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace viewer {

struct GifViewState {
    // The file's first 13 bytes: signature and version, logical screen width and height (low
    // byte first), flags, background index, aspect.
    std::array<uint8_t, 13> gifHeader{};
};

GifViewState& GifView();

// Shows the file of a list entry ("ART     .GIF": the padding blanks are not part of the
// name). Always comes back in text mode 3; the caller redraws its screen.
void ViewGif(const std::string& entry);

// ViewGif up to its key wait: the picture on the screen in the mode that fits it, and nullptr.
// When it cannot be shown, the message the viewer gives instead (on the text screen, after its
// tones), with keyAfter telling whether the viewer then waits for a key.
const char* PutGifOnScreen(const std::string& entry, bool& keyAfter);

// Sets the mode that fits the picture of the header last read by ViewGif; true when set.
bool ChooseVideoMode();

}  // namespace viewer
