/*
 * Shrinks or enlarges the top of a drawn piece to a fixed width by box averaging. The heights are
 * settled first, then each output row sums its source lines into per-column totals and divides
 * them.
 */
#include "platform/frontends/gallery/thumbnail.h"

#include <algorithm>
#include <vector>

namespace pc::frontends {

using namespace pc::machine;

ShownPiece Thumbnail(const ShownPiece& piece) {
    PixelLines lines(piece);
    const int width = lines.Width(), height = lines.Height();
    // A 640x400 picture gives 150 rows; 640x4000 would give 1500 and is cut to 180.
    const int thumbHeight = std::clamp(height * kThumbWidth / std::max(width, 1), 1, kThumbMaxHeight);
    // The source rows those thumbnail rows cover, rounded up: 180 rows at width 640 take the top
    // 480.
    const int sourceHeight = std::min(height, (thumbHeight * width + kThumbWidth - 1) / kThumbWidth);

    ShownPiece thumb;
    thumb.text = false;
    thumb.picture.width = kThumbWidth;
    thumb.picture.height = thumbHeight;
    thumb.picture.pixels.resize(static_cast<size_t>(kThumbWidth) * static_cast<size_t>(thumbHeight));
    // Each thumbnail pixel is the rounded mean of its box of source pixels, summed line by line.
    std::vector<uint32_t> r(kThumbWidth), g(kThumbWidth), b(kThumbWidth);
    for (int ty = 0; ty < thumbHeight; ++ty) {
        // At least one source row per box: when enlarging, the two bounds can coincide, and an
        // empty box would make n zero below. The columns do likewise.
        int y0 = ty * sourceHeight / thumbHeight, y1 = std::max(y0 + 1, (ty + 1) * sourceHeight / thumbHeight);
        std::fill(r.begin(), r.end(), 0);
        std::fill(g.begin(), g.end(), 0);
        std::fill(b.begin(), b.end(), 0);
        for (int y = y0; y < y1; ++y) {
            const uint32_t* line = lines.Line(y);
            for (int tx = 0; tx < kThumbWidth; ++tx) {
                int x0 = tx * width / kThumbWidth, x1 = std::max(x0 + 1, (tx + 1) * width / kThumbWidth);
                for (int x = x0; x < x1; ++x) {
                    uint32_t p = line[x];
                    r[tx] += p >> 16 & 0xFF;
                    g[tx] += p >> 8 & 0xFF;
                    b[tx] += p & 0xFF;
                }
            }
        }
        for (int tx = 0; tx < kThumbWidth; ++tx) {
            int x0 = tx * width / kThumbWidth, x1 = std::max(x0 + 1, (tx + 1) * width / kThumbWidth);
            auto n = static_cast<uint32_t>((x1 - x0) * (y1 - y0));
            // Adding n / 2 rounds to nearest: a sum of 10 over 4 pixels gives 3.
            thumb.picture.pixels[static_cast<size_t>(ty) * kThumbWidth + static_cast<size_t>(tx)] =
                (r[tx] + n / 2) / n << 16 | (g[tx] + n / 2) / n << 8 | (b[tx] + n / 2) / n;
        }
    }
    return thumb;
}

}  // namespace pc::frontends
