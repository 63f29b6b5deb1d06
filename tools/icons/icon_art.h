// The two programs' icons, drawn from shapes so that every size is made from one drawing: the
// viewer's a monitor showing a sunset, the generator's an application form.
#pragma once
#include <cstdint>
#include <vector>

namespace icons {

struct Rgba {
    float r = 0, g = 0, b = 0, a = 0;  // 0..1, alpha not multiplied in
};

// The colour at a point of the unit square (y downwards).
using Drawing = Rgba (*)(float x, float y);
Rgba ViewerIcon(float x, float y);
Rgba GeneratorIcon(float x, float y);

// The drawing at size x size pixels, each the mean of a grid of samples: 4 bytes a pixel
// (red, green, blue, alpha), row by row.
std::vector<uint8_t> Render(Drawing drawing, int size);

}  // namespace icons
