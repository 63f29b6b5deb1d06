/*
 * Paints the scene one pixel at a time, with no state carried from pixel to pixel. The distance to
 * the planet's centre picks the path: inside the disc a pixel is shaded as a point on a sphere and
 * blended into the sky at the very edge, outside it is gas plus stars plus a halo. Sums may pass
 * 1, as colours are clipped only when the picture is quantised.
 */
#include <cmath>

#include "tools/pack_pictures/noise.h"
#include "tools/pack_pictures/scenes.h"

namespace packpictures {

namespace {

constexpr int kW = 800, kH = 600;
constexpr float kPlanetX = 610, kPlanetY = 440, kPlanetR = 130;

Colour Gas(float x, float y) {
    // warped noise gives the gas its folds
    float wx = Fbm(x * 0.004f, y * 0.004f, 4, 51), wy = Fbm(x * 0.004f + 7, y * 0.004f + 3, 4, 52);
    // The two noise values push the sampled point by 0 to 2.2 noise cells along each axis, which
    // bends otherwise round blobs.
    float d = Fbm(x * 0.003f + wx * 2.2f, y * 0.003f + wy * 2.2f, 6, 53);
    float hue = Fbm(x * 0.002f + 11, y * 0.002f, 3, 54);
    float density = SmoothStep(0.38f, 0.78f, d);
    // Squaring thins faint gas more than dense gas: 0.5 drops to 0.25, but 0.9 only to 0.81.
    density *= density;
    Colour tint = Mix(Rgb(40, 60, 200), Rgb(210, 40, 160), SmoothStep(0.3f, 0.6f, hue));
    tint = Mix(tint, Rgb(255, 150, 60), SmoothStep(0.6f, 0.78f, hue));
    // the densest knots glow white-hot
    Colour c = tint * (density * 1.1f) + Rgb(255, 230, 210) * (SmoothStep(0.72f, 0.9f, d) * 0.6f);
    return c + Rgb(4, 2, 12);
}

Colour Stars(float x, float y) {
    int ix = static_cast<int>(x), iy = static_cast<int>(y);
    Colour c;
    float h = Hash(ix, iy, 61);
    // About one pixel in 670 passes, and the excess is stretched to a brightness of 0 to 1: a hash
    // of 0.99925 gives half white.
    if (h > 0.9985f) c = c + Rgb(255, 255, 255) * ((h - 0.9985f) / 0.0015f);
    // a few big stars with a cross of light, on a coarse grid so each has room
    int cx = ix / 100, cy = iy / 100;
    if (Hash(cx, cy, 62) > 0.55f) {
        float sx = cx * 100 + 10 + 80 * Hash(cx, cy, 63), sy = cy * 100 + 10 + 80 * Hash(cx, cy, 64);
        float dx = std::fabs(x - sx), dy = std::fabs(y - sy);
        float core = std::exp(-(dx * dx + dy * dy) / 3.0f);
        float cross =
            std::exp(-dy / 0.8f) * std::exp(-dx / 14.0f) + std::exp(-dx / 0.8f) * std::exp(-dy / 14.0f);
        c = c + Rgb(220, 230, 255) * (core + 0.6f * cross);
    }
    return c;
}

Colour Planet(float x, float y, float d) {
    float nx = (x - kPlanetX) / kPlanetR, ny = (y - kPlanetY) / kPlanetR;
    // Rounding close to the rim can take the sum below zero, and its root would be NaN.
    float nz = std::sqrt(std::max(0.0f, 1 - nx * nx - ny * ny));
    // lit from the upper left, where the nebula is brightest
    float light = Clamp01(-0.62f * nx - 0.55f * ny + 0.56f * nz);
    float lat = ny + 0.08f * nx;
    float bands = std::sin(lat * 22 + 4 * Fbm(nx * 3, lat * 8, 4, 71)) * 0.5f + 0.5f;
    Colour surface = Mix(Rgb(150, 90, 70), Rgb(225, 190, 150), bands);
    surface = Mix(surface, Rgb(110, 60, 80), SmoothStep(0.55f, 0.9f, Fbm(nx * 4, lat * 12, 3, 72)) * 0.5f);
    Colour c = surface * (0.04f + 0.96f * std::pow(light, 0.8f));
    // the thin air at the edge scatters blue
    float rim = SmoothStep(0.86f, 1.0f, d / kPlanetR) * Clamp01(light * 2.5f);
    return c + Rgb(90, 140, 255) * (rim * 0.6f);
}

}  // namespace

Picture DrawNebula() {
    Picture p(kW, kH);
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            float fx = static_cast<float>(x), fy = static_cast<float>(y);
            float d = std::hypot(fx - kPlanetX, fy - kPlanetY);
            Colour c;
            if (d < kPlanetR) {
                c = Planet(fx, fy, d);
                // The last 1.2 pixels fade into the sky to smooth the edge: at d = 129.4 the two
                // are mixed half and half.
                c = Mix(c, Gas(fx, fy) + Stars(fx, fy), SmoothStep(kPlanetR - 1.2f, kPlanetR, d));
            } else {
                c = Gas(fx, fy) + Stars(fx, fy);
                // a faint halo of the planet's air
                c = c + Rgb(40, 70, 160) * (0.35f * std::exp(-(d - kPlanetR) / 9.0f));
            }
            p.At(x, y) = c;
        }
    }
    return p;
}

}  // namespace packpictures
