// Cuts a full-colour picture down to a 256-colour table and one index per pixel.
#pragma once
#include <cstdint>
#include <vector>

#include "tools/gif_writer/gif_writer.h"
#include "tools/pack_pictures/picture.h"

namespace packpictures {

struct IndexedPicture {
    std::vector<gif_writer::Rgb> palette;  // as many entries as colours were asked for
    std::vector<uint8_t> indices;          // row by row
};

// Median cut for a table of 256 entries, then each pixel's nearest entry after a light ordered
// dither, which keeps the long gradients of the sky from showing bands. With fewer colours
// (2 to 255) the pixels are error-diffused instead: an ordered dither of half a step cannot
// hide the wide steps of a small table.
IndexedPicture Quantise(const Picture& picture, int colours = 256);

// Each pixel as the nearest entry of a given table, the error spread to the pixels not yet
// done (Floyd and Steinberg's weights).
std::vector<uint8_t> Diffuse(const Picture& picture, const std::vector<gif_writer::Rgb>& palette);

}  // namespace packpictures
