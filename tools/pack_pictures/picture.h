// A picture being drawn in full colour, before it is cut down to 256 colours for its GIF.
#pragma once
#include <algorithm>
#include <cmath>
#include <vector>

namespace packpictures {

struct Colour {
    float r = 0, g = 0, b = 0;  // 0..1, brighter values are clipped when the picture is quantised
};

inline Colour operator+(Colour a, Colour b) {
    return {a.r + b.r, a.g + b.g, a.b + b.b};
}
inline Colour operator*(Colour a, float k) {
    return {a.r * k, a.g * k, a.b * k};
}
inline Colour Mix(Colour a, Colour b, float t) {
    return a * (1 - t) + b * t;
}
inline Colour Rgb(int r, int g, int b) {
    return {r / 255.0f, g / 255.0f, b / 255.0f};
}

inline float Clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}
inline float SmoothStep(float edge0, float edge1, float x) {
    float t = Clamp01((x - edge0) / (edge1 - edge0));
    return t * t * (3 - 2 * t);
}

struct Picture {
    int width = 0, height = 0;
    std::vector<Colour> pixels;  // row by row from the top
    Picture(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h) {}
    Colour& At(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
};

}  // namespace packpictures
