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

// Sets the mode that fits the picture of the header last read by ViewGif; true when set.
bool ChooseVideoMode();

}  // namespace viewer
