// Where the picture goes in the window: the mode's picture with a band of border colour
// around it (the canvas), in the middle of the window with black bars around it.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstdlib>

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
// borders): it is shown at the largest whole multiple of its size that fits, each pixel a
// square of whole screen pixels. Any other canvas (text, 320x200, 640x350) has the tall pixels
// of a 4:3 monitor and fills the largest 4:3 rectangle, as does a square-pixel canvas too big
// for the window; both with the nearest pixel, never a blend.
inline Rect PlaceCanvas(const Canvas& c, int windowWidth, int windowHeight) {
    bool squarePixels = std::abs(c.width * 3 - c.height * 4) * 50 <= c.height * 4;
    int k = std::min(windowWidth / std::max(c.width, 1), windowHeight / std::max(c.height, 1));
    if (!squarePixels || k < 1) return FitFourByThree(windowWidth, windowHeight);
    Rect r{0, 0, c.width * k, c.height * k};
    r.x = (windowWidth - r.w) / 2;
    r.y = (windowHeight - r.h) / 2;
    return r;
}

// The canvas pixel shown at position d of `shown` screen pixels that show `size` canvas
// pixels: the one under the centre of the screen pixel.
inline int SourcePixel(int d, int shown, int size) {
    return static_cast<int>((static_cast<int64_t>(d) * 2 + 1) * size / (static_cast<int64_t>(shown) * 2));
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
