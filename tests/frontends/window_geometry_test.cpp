// Where the window puts the picture and how it scales it: square-pixel modes keep their
// shape, the others fill 4:3; sharp-bilinear scaling; the first size of the window from the
// desktop's.
#include <gtest/gtest.h>

#include "platform/frontends/sdl/window_geometry.h"

namespace pc::frontends {
namespace {

TEST(WindowGeometry, SquarePixelsKeepTheirShapeTheRestFillFourByThree) {
    struct Case {
        const char* name;
        int pictureWidth, pictureHeight, windowWidth, windowHeight;
        Rect placed;
    };
    const Case cases[] = {
        {"1024x768 at 1:1 in the window made for it", 1024, 768, 1064, 798, {7, 0, 1050, 798}},
        {"640x480 at the window's height", 640, 480, 1064, 798, {8, 0, 1047, 798}},
        {"640x480 twice over where it fits", 640, 480, 1400, 1000, {44, 0, 1312, 1000}},
        {"800x600 in a smaller window", 800, 600, 738, 554, {5, 0, 728, 554}},
        {"800x600 in a tall window: bars above and below", 800, 600, 820, 800, {0, 88, 820, 624}},
        {"text fills 4:3", 720, 400, 1064, 798, {0, 0, 1064, 798}},
        {"text in a wide window: bars beside", 720, 400, 1280, 798, {108, 0, 1064, 798}},
        {"320x200 fills 4:3", 320, 200, 1064, 798, {0, 0, 1064, 798}},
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

TEST(WindowGeometry, SharpBilinearMixesOnlyAtTheEdgesBetweenPixels) {
    // Worked by hand: two pixels on five screen pixels are first doubled to four, so the
    // middle screen pixel lies half on each; three on four (no whole multiple above 1) mix
    // the two inner screen pixels 5/8 and 3/8 of the way.
    const std::vector<Tap> twoOnFive = {{0, 0}, {0, 0}, {0, 128}, {1, 0}, {1, 0}};
    EXPECT_EQ(ScaleTaps(5, 2), twoOnFive);
    const std::vector<Tap> threeOnFour = {{0, 0}, {0, 160}, {1, 96}, {2, 0}};
    EXPECT_EQ(ScaleTaps(4, 3), threeOnFour);

    for (int size : {2, 3, 7, 328, 416, 656, 738}) {
        for (int shown = size / 2 + 1; shown <= 3 * size + 5; shown += std::max(1, size / 40)) {
            SCOPED_TRACE(std::to_string(size) + " on " + std::to_string(shown));
            const std::vector<Tap> taps = ScaleTaps(shown, size);
            const bool wholeMultiple = shown % size == 0;
            std::vector<int> mixedAtEdge(static_cast<size_t>(size));
            int mixed = 0, lastFirst = 0;
            for (int d = 0; d < shown; ++d) {
                const Tap t = taps[static_cast<size_t>(d)];
                ASSERT_GE(t.first, lastFirst) << "screen pixel " << d << " goes back";
                ASSERT_LT(t.first + (t.weight > 0), size) << d;
                ASSERT_TRUE(t.weight >= 0 && t.weight < 256) << d;
                if (wholeMultiple) {
                    ASSERT_EQ(t, (Tap{d * size / shown, 0})) << "a whole multiple is pixel-exact";
                }
                if (t.weight) {
                    // Growing, an edge is at most two screen pixels wide.
                    ++mixedAtEdge[static_cast<size_t>(t.first)];
                    if (shown >= size) {
                        ASSERT_LE(mixedAtEdge[static_cast<size_t>(t.first)], 2) << d;
                    }
                    ++mixed;
                }
                lastFirst = t.first;
            }
            EXPECT_EQ(taps.back().first + (taps.back().weight > 0), size - 1) << "the last pixel shows the last column";
            if (!wholeMultiple) {
                EXPECT_GT(mixed, 0) << "a smooth step, not the nearest pixel";
            }
        }
    }
}

TEST(WindowGeometry, AChangedCanvasPixelRedrawsEveryScreenPixelItIsMixedInto) {
    const std::vector<Tap> taps = ScaleTaps(5, 2);  // {0},{0},{0,1 mixed},{1},{1}
    int first = -1, count = -1;
    ShownSpan(taps, 0, 1, first, count);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(count, 3);
    ShownSpan(taps, 1, 2, first, count);
    EXPECT_EQ(first, 2);
    EXPECT_EQ(count, 3);
    ShownSpan(taps, 0, 2, first, count);
    EXPECT_EQ(count, 5);
}

}  // namespace
}  // namespace pc::frontends
