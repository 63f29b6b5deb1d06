#include <cmath>

#include "tools/pack_pictures/noise.h"
#include "tools/pack_pictures/scenes.h"

namespace packpictures {

namespace {

constexpr int kW = 320, kH = 200;
constexpr float kHorizon = 118;
constexpr float kSunX = 236, kSunY = 104, kSunR = 13;

Colour Sky(float x, float y) {
    float t = Clamp01(y / kHorizon);
    Colour c = t < 0.55f ? Mix(Rgb(16, 14, 58), Rgb(96, 48, 112), t / 0.55f)
                         : Mix(Rgb(96, 48, 112), Rgb(250, 148, 78), (t - 0.55f) / 0.45f);
    float d = std::hypot(x - kSunX, (y - kSunY) * 1.2f);
    c = c + Rgb(255, 170, 90) * (0.55f * std::exp(-d / 28.0f));
    if (d < kSunR) c = Mix(c, Rgb(255, 236, 180), SmoothStep(kSunR, kSunR - 1.5f, d));
    // a few high streaks of cloud catching the light from below
    float streak = Fbm(x * 0.012f, y * 0.25f, 4, 41);
    if (y < kHorizon - 20) c = Mix(c, Rgb(230, 120, 110), SmoothStep(0.62f, 0.8f, streak) * 0.45f * t);
    // stars fade out towards the glow
    if (Hash(static_cast<int>(x), static_cast<int>(y), 7) > 0.9965f && y < 50)
        c = c + Rgb(160, 160, 190) * (1 - t * 1.5f);
    return c;
}

// Ridge line of dune layer i; lower layers are nearer.
float Ridge(int i, float x) {
    float base = kHorizon - 6 + i * 17.0f;
    float k = 0.018f + i * 0.004f;
    return base - 10 * std::sin(x * k + i * 1.7f) - 5 * std::sin(x * k * 2.3f + i) -
           9 * (Fbm(x * 0.01f, static_cast<float>(i), 3, 90 + i) - 0.5f);
}

}  // namespace

Picture DrawDunes() {
    Picture p(kW, kH);
    constexpr int kLayers = 5;
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            float fx = static_cast<float>(x), fy = static_cast<float>(y);
            Colour c = Sky(fx, fy);
            for (int i = 0; i < kLayers; ++i) {
                float top = Ridge(i, fx);
                if (fy < top) continue;
                // The face below a ridge that falls to the right faces the sun.
                float slope = Ridge(i, fx + 1) - Ridge(i, fx - 1);
                float lit = SmoothStep(-0.35f, 0.6f, slope);
                float depth = static_cast<float>(i) / (kLayers - 1);
                Colour light = Mix(Rgb(236, 150, 96), Rgb(250, 176, 96), depth);
                Colour shade = Mix(Rgb(110, 60, 100), Rgb(126, 52, 60), depth);
                Colour sand = Mix(shade, light, lit);
                float below = Clamp01((fy - top) / 26.0f);
                sand = sand * (1.0f - 0.25f * below);
                // the crest catches a thin bright line on its lit side
                if (fy - top < 1.2f) sand = Mix(sand, Rgb(255, 214, 150), 0.6f * lit);
                // wind ripples, stronger near us
                float ripple = std::sin(fx * 0.9f + fy * 2.6f + 6 * Fbm(fx * 0.05f, fy * 0.05f, 2, 5));
                sand = sand * (1.0f + 0.035f * ripple * depth);
                // far layers sink into the haze of the horizon
                c = Mix(sand, Rgb(236, 140, 96), 0.45f * (1 - depth));
            }
            p.At(x, y) = c;
        }
    }
    return p;
}

}  // namespace packpictures
