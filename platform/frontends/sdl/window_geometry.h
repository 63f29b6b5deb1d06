// Where the picture goes in the window: the mode's picture with a band of border colour
// around it, shown at 4:3 in the middle of the window with black bars beside it.
#pragma once

namespace pc::frontends {

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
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

// The window opens with the text canvas shown at its width.
inline void DefaultWindowSize(int& width, int& height) {
    Canvas text = CanvasFor(720, 400);
    width = text.width;
    height = (text.width * 3 + 3) / 4;
}

}  // namespace pc::frontends
