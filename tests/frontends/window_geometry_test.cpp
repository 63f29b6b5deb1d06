// Where the window puts the picture: square-pixel modes at whole multiples, the others at
// 4:3; the first size of the window from the desktop's.
#include <gtest/gtest.h>

#include "platform/frontends/sdl/window_geometry.h"

namespace pc::frontends {
namespace {

TEST(WindowGeometry, SquarePixelsAtWholeMultiplesTheRestAtFourByThree) {
    struct Case {
        const char* name;
        int pictureWidth, pictureHeight, windowWidth, windowHeight;
        Rect placed;
    };
    const Case cases[] = {
        {"1024x768 at 1:1 in the window made for it", 1024, 768, 1064, 798, {7, 0, 1050, 798}},
        {"640x480 at 1:1 with room to spare", 640, 480, 1064, 798, {204, 149, 656, 500}},
        {"640x480 twice over where it fits", 640, 480, 1400, 1000, {44, 0, 1312, 1000}},
        {"800x600 too big for the window: shrunk to 4:3", 800, 600, 738, 554, {0, 0, 738, 553}},
        {"text fills 4:3", 720, 400, 1064, 798, {0, 0, 1064, 798}},
        {"text in a wide window: bars beside", 720, 400, 1280, 798, {108, 0, 1064, 798}},
        {"320x200 fills 4:3, not 3x", 320, 200, 1064, 798, {0, 0, 1064, 798}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlaceCanvas(CanvasFor(c.pictureWidth, c.pictureHeight), c.windowWidth, c.windowHeight), c.placed)
            << c.name;
}

TEST(WindowGeometry, TheWindowOpensForTheLargestPictureWhenTheDesktopHasRoom) {
    Canvas largest = CanvasFor(1024, 768);
    int w = 0, h = 0;
    InitialWindowSize(largest, 1280, 1024, w, h);
    EXPECT_EQ(w, 1064);
    EXPECT_EQ(h, 798);
    InitialWindowSize(largest, 1024, 768, w, h);
    EXPECT_EQ(h, 768 - 64) << "the largest 4:3 size that fits, room left for a frame";
    EXPECT_EQ(w, h * 4 / 3);
}

TEST(WindowGeometry, EachScreenPixelShowsTheCanvasPixelUnderItsCentre) {
    // Whole multiples repeat each pixel exactly; shrinking drops some, never blends.
    for (int d = 0; d < 30; ++d) EXPECT_EQ(SourcePixel(d, 30, 10), d / 3);
    EXPECT_EQ(SourcePixel(0, 5, 10), 1);
    EXPECT_EQ(SourcePixel(4, 5, 10), 9);
}

}  // namespace
}  // namespace pc::frontends
