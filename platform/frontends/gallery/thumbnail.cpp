#include "platform/frontends/gallery/thumbnail.h"

#include <algorithm>
#include <vector>

namespace pc::frontends {

using namespace pc::machine;

namespace {

constexpr int kTextWidth = 720, kCellHeight = 16;

// The top `height` lines of the piece's pixels.
Picture TopOf(const ShownPiece& piece, int height) {
    if (!piece.text) {
        Picture top;
        top.width = piece.picture.width;
        top.height = height;
        top.pixels.assign(piece.picture.pixels.begin(),
                          piece.picture.pixels.begin() + static_cast<ptrdiff_t>(height) * piece.picture.width);
        return top;
    }
    Picture top;
    top.width = kTextWidth;
    top.height = height;
    top.pixels.assign(static_cast<size_t>(kTextWidth) * static_cast<size_t>((height + kCellHeight - 1) / kCellHeight) *
                          kCellHeight,
                      piece.look.colours[0]);
    for (int row = 0; row * kCellHeight < height && static_cast<size_t>(row) < piece.RowCount(); ++row)
        DrawTextRow(piece.look, piece.Row(static_cast<size_t>(row)),
                    &top.pixels[static_cast<size_t>(row) * kCellHeight * kTextWidth], kTextWidth);
    top.pixels.resize(static_cast<size_t>(kTextWidth) * static_cast<size_t>(height));
    return top;
}

}  // namespace

ShownPiece Thumbnail(const ShownPiece& piece) {
    const int width = piece.text ? kTextWidth : piece.picture.width;
    // An empty text piece is one blank row, as its PNG is.
    const int height = piece.text ? static_cast<int>(std::max<size_t>(piece.RowCount(), 1)) * kCellHeight
                                  : piece.picture.height;
    const int thumbHeight = std::clamp(height * kThumbWidth / std::max(width, 1), 1, kThumbMaxHeight);
    const int sourceHeight = std::min(height, (thumbHeight * width + kThumbWidth - 1) / kThumbWidth);
    const Picture top = TopOf(piece, sourceHeight);

    ShownPiece thumb;
    thumb.text = false;
    thumb.picture.width = kThumbWidth;
    thumb.picture.height = thumbHeight;
    thumb.picture.pixels.resize(static_cast<size_t>(kThumbWidth) * static_cast<size_t>(thumbHeight));
    for (int ty = 0; ty < thumbHeight; ++ty) {
        int y0 = ty * sourceHeight / thumbHeight, y1 = std::max(y0 + 1, (ty + 1) * sourceHeight / thumbHeight);
        for (int tx = 0; tx < kThumbWidth; ++tx) {
            int x0 = tx * width / kThumbWidth, x1 = std::max(x0 + 1, (tx + 1) * width / kThumbWidth);
            uint32_t r = 0, g = 0, b = 0, n = 0;
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x) {
                    uint32_t p = top.pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
                    r += p >> 16 & 0xFF;
                    g += p >> 8 & 0xFF;
                    b += p & 0xFF;
                    ++n;
                }
            thumb.picture.pixels[static_cast<size_t>(ty) * kThumbWidth + static_cast<size_t>(tx)] =
                (r + n / 2) / n << 16 | (g + n / 2) / n << 8 | (b + n / 2) / n;
        }
    }
    return thumb;
}

}  // namespace pc::frontends
