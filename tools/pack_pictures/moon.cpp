#include <cmath>

#include "tools/pack_pictures/noise.h"
#include "tools/pack_pictures/scenes.h"

namespace packpictures {

namespace {

constexpr int kW = 640, kH = 480;
constexpr float kHorizon = 330;
constexpr float kMoonX = 430, kMoonY = 140, kMoonR = 78;

// The moon's face: maria as large dark patches, craters as small bright rims.
float MoonFace(float nx, float ny) {
    float maria = SmoothStep(0.5f, 0.7f, Fbm(nx * 1.6f + 3, ny * 1.6f, 4, 21));
    float pits = Fbm(nx * 9, ny * 9, 3, 22);
    return 0.95f - 0.35f * maria - 0.25f * SmoothStep(0.62f, 0.75f, pits) + 0.15f * SmoothStep(0.75f, 0.8f, pits);
}

float Sky(float x, float y) {
    float d = std::hypot(x - kMoonX, y - kMoonY);
    float glow = 0.22f * std::exp(-(d - kMoonR) / 22.0f);
    if (d < kMoonR) {
        float nx = (x - kMoonX) / kMoonR, ny = (y - kMoonY) / kMoonR;
        float nz = std::sqrt(std::max(0.0f, 1 - nx * nx - ny * ny));
        // a moon two days from full: lit from the left, the terminator soft
        float light = SmoothStep(-0.1f, 0.2f, -0.45f * nx + 0.9f * nz);
        float edge = SmoothStep(kMoonR, kMoonR - 1.5f, d);
        return std::max(glow, edge * (0.06f + 0.94f * light * MoonFace(nx, ny)));
    }
    float stars = Hash(static_cast<int>(x), static_cast<int>(y), 31) > 0.9975f ? 0.9f : 0.0f;
    // a band of thin cloud across the moon's light
    float cloud = SmoothStep(0.6f, 0.8f, Fbm(x * 0.006f, y * 0.03f, 5, 33)) * SmoothStep(150, 190, y) *
                  SmoothStep(260, 215, y);
    // the last light low over the sea, against which the land stands dark
    float haze = 0.16f * SmoothStep(kHorizon - 110, kHorizon, y);
    return std::max(stars * (1 - cloud), haze + glow + 0.3f * cloud * (0.3f + glow * 3));
}

// Dark headland on the left with a lighthouse whose lamp is lit.
bool Land(float x, float y) {
    // the shore runs from the horizon down to the bottom edge
    if (x > 250 - (y - kHorizon) * 0.9f) return false;
    float top = kHorizon - 80 * SmoothStep(250, 40, x) - 14 * Fbm(x * 0.02f, 1, 4, 41);
    bool tower = x > 92 && x < 104 + (y - 196) * 0.04f && y > 196 && y < top + 2;
    return y > top || tower;
}

}  // namespace

Picture DrawMoon() {
    Picture p(kW, kH);
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            float fx = static_cast<float>(x), fy = static_cast<float>(y);
            float v;
            if (fy < kHorizon) {
                v = Sky(fx, fy);
            } else {
                // the sea: the sky mirrored, broken into ripples, with the moon's path on it
                float depth = (fy - kHorizon) / (kH - kHorizon);
                float ripple = Fbm(fx * 0.02f / (0.2f + depth), fy * 0.35f / (0.2f + depth), 4, 51);
                float path = std::exp(-std::fabs(fx - kMoonX) / (40 + 120 * depth));
                v = 0.04f + 0.8f * path * SmoothStep(0.45f, 0.75f, ripple) + 0.1f * (1 - depth) * ripple;
            }
            if (Land(fx, fy)) v = 0.0f;
            // the lamp and its beam
            float lamp = std::hypot(fx - 98, fy - 192);
            if (lamp < 4) v = 1.0f;
            float beam = std::fabs((fy - 192) - (fx - 98) * -0.08f);
            if (fx > 102 && fx < 330 && beam < 6 + (fx - 98) * 0.08f)
                v = std::max(v, 0.35f * SmoothStep(330, 102, fx));
            float c = Clamp01(v);
            p.At(x, y) = Colour{c, c, c};
        }
    }
    return p;
}

}  // namespace packpictures
