// Cuts a full-colour picture down to a 256-colour table and one index per pixel.
#pragma once
#include <cstdint>
#include <vector>

#include "tools/gif_writer/gif_writer.h"
#include "tools/pack_pictures/picture.h"

namespace packpictures {

struct IndexedPicture {
    std::vector<gif_writer::Rgb> palette;  // 256 entries
    std::vector<uint8_t> indices;          // row by row
};

// Median cut for the table, then each pixel's nearest entry after a light ordered dither,
// which keeps the long gradients of the sky from showing bands.
IndexedPicture Quantise(const Picture& picture);

}  // namespace packpictures
