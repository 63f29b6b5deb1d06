/*
 * Draws a lake under northern lights, working out each pixel from its coordinates alone; the noise
 * seeds are constants and nothing is kept between pixels. Scene picks pine, mountain or sky above
 * the shore, and below it calls itself for the mirrored point and darkens the result.
 */
#include <cmath>

#include "tools/pack_pictures/noise.h"
#include "tools/pack_pictures/scenes.h"

namespace packpictures {

namespace {

constexpr int kW = 640, kH = 480;
constexpr float kShore = 352;

// The y of the ridge at x; y grows downwards, so a smaller value is a higher peak.
float MountainTop(float x) {
    return 262 + 40 * std::sin(x * 0.007f + 1.1f) + 24 * std::sin(x * 0.019f) -
           70 * (Fbm(x * 0.006f, 3, 5, 11) - 0.5f);
}

// One curtain of light: bright at its lower edge, fading upwards, combed into rays.
float Curtain(float x, float y, float base, float phase, uint32_t seed) {
    float edge = base + 34 * std::sin(x * 0.006f + phase) + 18 * std::sin(x * 0.017f + phase * 2);
    float above = edge - y;
    if (above < -6) return 0;
    // Below the edge the light fades within a few pixels, above it over a long way: 5 pixels below
    // leaves about 0.14, 95 above about 0.37.
    float fall = above < 0 ? std::exp(above / 2.5f) : std::exp(-above / 95.0f);
    float rays = Fbm(x * 0.045f + y * 0.004f, phase, 4, seed);
    rays = SmoothStep(0.3f, 0.8f, rays);
    return fall * (0.25f + 0.75f * rays);
}

Colour Sky(float x, float y) {
    Colour c = Mix(Rgb(4, 6, 22), Rgb(10, 34, 58), Clamp01(y / kShore));
    if (Hash(static_cast<int>(x), static_cast<int>(y), 3) > 0.9975f) {
        c = c + Rgb(200, 210, 255) * Hash(static_cast<int>(x), static_cast<int>(y), 4);
    }
    float a = Curtain(x, y, 196, 0.4f, 21);
    float b = Curtain(x + 90, y, 148, 2.3f, 22) * 0.7f;
    float glow = a + b;
    // 0 from y 230 down and 1 from y 50 up, which turns the light from green to violet with
    // height.
    float height = Clamp01((230 - y) / 180.0f);
    Colour light = Mix(Rgb(60, 255, 140), Rgb(40, 200, 200), height);
    light = Mix(light, Rgb(190, 70, 200), SmoothStep(0.55f, 1.0f, height));
    return c + light * (glow * 0.85f);
}

Colour Land(float x, float y, float top) {
    // snow on the upper slopes, lit green by the sky; pines along the shore
    float snow = SmoothStep(30, 0, y - top) * SmoothStep(0.35f, 0.6f, Fbm(x * 0.03f, y * 0.03f, 4, 8));
    Colour c = Mix(Rgb(8, 12, 26), Rgb(70, 120, 120), snow * 0.8f);
    return c;
}

bool Pine(float x, float y) {
    for (int i = 0; i < 26; ++i) {
        float px = 14 + i * 23.5f + 9 * Hash(i, 0, 31);
        float h = 18 + 26 * Hash(i, 1, 31);
        float w = h * 0.32f;
        float dy = kShore - y;
        // The half width shrinks evenly to nothing at the tip: a tree 30 high has 9.6 at the foot
        // and 4.8 halfway up.
        if (dy >= 0 && dy < h && std::fabs(x - px) < w * (1 - dy / h)) return true;
    }
    return false;
}

Colour Scene(float x, float y) {
    if (y < kShore) {
        if (Pine(x, y)) return Rgb(3, 6, 12);
        float top = MountainTop(x);
        return y >= top ? Land(x, y, top) : Sky(x, y);
    }
    // The lake mirrors what is above it, broken by ripples and darker.
    float depth = y - kShore;
    float ripple = 1.6f * std::sin(y * 0.55f + 2 * Fbm(x * 0.01f, y * 0.04f, 2, 13)) * (0.2f + depth / 80.0f);
    // The extra 1 keeps the mirrored point above the shore even at depth 0, so the call below goes
    // only one level deep. Row 352 mirrors 351, and row 479 mirrors 224.
    float my = kShore - depth * 1.0f - 1;
    Colour c = Scene(x + ripple, std::max(0.0f, my));
    // thin bright lines where the ripples face the sky
    float glint =
        SmoothStep(0.93f, 1.0f, std::sin(y * 1.7f + x * 0.02f + 5 * Fbm(x * 0.03f, y * 0.2f, 2, 14)));
    return c * (0.6f + 0.25f * glint) + Rgb(2, 6, 14);
}

}  // namespace

Picture DrawAurora() {
    Picture p(kW, kH);
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) p.At(x, y) = Scene(static_cast<float>(x), static_cast<float>(y));
    }
    return p;
}

}  // namespace packpictures
