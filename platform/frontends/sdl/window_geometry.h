// Where the picture goes in the window and how it is scaled there: the mode's picture with a
// band of border colour around it (the canvas), as large as fits in the middle of the window
// with black bars around it.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/frontends/sdl/pixel_mixer.h"

namespace pc::frontends {

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const Rect&) const = default;
};

struct Canvas {
    int width = 0, height = 0;    // picture and border
    int borderX = 0, borderY = 0;  // border on each side
};

// The overscan band is about as wide as a VGA monitor shows it: a ninth of a text column
// across, eight lines of 400 down, in proportion for the other modes.
inline Canvas CanvasFor(int pictureWidth, int pictureHeight) {
    Canvas c;
    c.borderX = (pictureWidth + 40) / 80;
    c.borderY = (pictureHeight + 25) / 50;
    c.width = pictureWidth + 2 * c.borderX;
    c.height = pictureHeight + 2 * c.borderY;
    return c;
}

// The largest 4:3 rectangle centred in the window.
inline Rect FitFourByThree(int windowWidth, int windowHeight) {
    Rect r;
    if (windowWidth * 3 > windowHeight * 4) {
        r.h = windowHeight;
        r.w = windowHeight * 4 / 3;
    } else {
        r.w = windowWidth;
        r.h = windowWidth * 3 / 4;
    }
    r.x = (windowWidth - r.w) / 2;
    r.y = (windowHeight - r.h) / 2;
    return r;
}

// A canvas within 2 % of 4:3 has square pixels (640x480, 800x600, 1024x768 and their
// borders): it fills the largest rectangle of its own shape, so the picture stays 4:3 and the
// scale is the same across and down. Any other canvas (text, 320x200, 640x350) has the tall
// pixels of a 4:3 monitor and fills the largest 4:3 rectangle.
inline Rect PlaceCanvas(const Canvas& c, int windowWidth, int windowHeight) {
    bool squarePixels = std::abs(c.width * 3 - c.height * 4) * 50 <= c.height * 4;
    if (!squarePixels || c.width <= 0 || c.height <= 0) return FitFourByThree(windowWidth, windowHeight);
    Rect r;
    if (static_cast<int64_t>(windowWidth) * c.height > static_cast<int64_t>(windowHeight) * c.width) {
        r.h = windowHeight;
        r.w = static_cast<int>((static_cast<int64_t>(windowHeight) * c.width + c.height / 2) / c.height);
    } else {
        r.w = windowWidth;
        r.h = static_cast<int>((static_cast<int64_t>(windowWidth) * c.height + c.width / 2) / c.width);
    }
    r.x = (windowWidth - r.w) / 2;
    r.y = (windowHeight - r.h) / 2;
    return r;
}

// Screen pixel d of `shown` that show `size` canvas pixels, scaled sharp-bilinear: the canvas
// enlarged with the nearest pixel by the largest whole multiple that fits (at least 1), then
// brought to `shown` with linear filtering. Growing, only the screen pixels on the edge
// between two canvas pixels mix them, one or two an edge; at a whole multiple none does, each
// canvas pixel a block of whole screen pixels.
inline Tap ScaleTap(int d, int shown, int size) {
    if (shown <= 0 || size <= 0) return {};
    const int64_t k = std::max(shown / size, 1);
    const int64_t inner = k * size;  // the enlarged canvas
    // The centre of screen pixel d in pixels of the enlarged canvas, less the half pixel to
    // the centre of the first one: num / den.
    const int64_t num = (2 * static_cast<int64_t>(d) + 1) * inner - shown, den = 2 * static_cast<int64_t>(shown);
    if (num <= 0) return {0, 0};
    const int64_t i = num / den;
    if (i >= inner - 1) return {size - 1, 0};
    const int left = static_cast<int>(i / k), right = static_cast<int>((i + 1) / k);
    const int weight = static_cast<int>(((num - i * den) * 256 + den / 2) / den);
    if (left == right || weight == 0) return {left, 0};
    if (weight == 256) return {right, 0};
    return {left, weight};
}

inline std::vector<Tap> ScaleTaps(int shown, int size) {
    std::vector<Tap> taps(static_cast<size_t>(std::max(shown, 0)));
    for (int d = 0; d < shown; ++d) taps[static_cast<size_t>(d)] = ScaleTap(d, shown, size);
    return taps;
}

// The screen pixels [first, first + count) that show anything of canvas pixels [from, to).
inline void ShownSpan(const std::vector<Tap>& taps, int from, int to, int& first, int& count) {
    auto begin = std::partition_point(taps.begin(), taps.end(),
                                      [from](const Tap& t) { return t.first + (t.weight > 0) < from; });
    auto end = std::partition_point(begin, taps.end(), [to](const Tap& t) { return t.first < to; });
    first = static_cast<int>(begin - taps.begin());
    count = static_cast<int>(end - begin);
}

// The window opens large enough to show the largest canvas at 1:1 in a 4:3 frame when the
// desktop has room for it, leaving some for the window's frame; otherwise at the largest
// 4:3 size that fits.
inline void InitialWindowSize(const Canvas& largest, int desktopWidth, int desktopHeight, int& width,
                              int& height) {
    constexpr int kFrameX = 16, kFrameY = 64;
    height = std::max(largest.height, (largest.width * 3 + 3) / 4);
    width = (height * 4 + 2) / 3;
    if (width + kFrameX <= desktopWidth && height + kFrameY <= desktopHeight) return;
    Rect fit = FitFourByThree(std::max(desktopWidth - kFrameX, 320), std::max(desktopHeight - kFrameY, 240));
    width = fit.w;
    height = fit.h;
}

}  // namespace pc::frontends
