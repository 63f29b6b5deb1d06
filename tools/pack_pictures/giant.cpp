#include <cmath>

#include "tools/pack_pictures/scenes.h"

namespace packpictures {

namespace {

constexpr int kW = 1280, kH = 1024;

// Eight flat colours, as on a poster printed in spot colours.
const Colour kInks[] = {Rgb(20, 16, 40),  Rgb(50, 40, 110),  Rgb(110, 60, 160), Rgb(220, 80, 120),
                        Rgb(250, 150, 80), Rgb(255, 220, 120), Rgb(90, 200, 190), Rgb(245, 245, 235)};

}  // namespace

Picture DrawGiant() {
    Picture p(kW, kH);
    const float cx = kW / 2.0f, cy = kH * 0.55f;
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            float fx = static_cast<float>(x), fy = static_cast<float>(y);
            // a sky in four bands, darkest at the top
            int ink = std::min(3, static_cast<int>(fy / kH * 5));
            // rays of a rising sun, behind it
            float angle = std::atan2(fy - cy, fx - cx), d = std::hypot(fx - cx, fy - cy);
            if (fy < cy && std::fmod(angle + 10.0f, 0.3f) < 0.12f) ink = 3;
            // the sun in rings
            if (d < 330) ink = 4;
            if (d < 250) ink = 5;
            if (d < 170) ink = 7;
            // the sea in stripes that narrow towards the horizon
            if (fy >= cy) {
                float depth = (fy - cy) / (kH - cy);
                float stripe = std::fmod(std::sqrt(depth) * 14.0f, 1.0f);
                ink = stripe < 0.35f ? 6 : 1;
                if (std::fabs(fx - cx) < 330 * (1 - depth * 0.5f) && stripe < 0.6f && stripe > 0.35f) ink = 4;
            }
            // a frame
            if (x < 24 || y < 24 || x >= kW - 24 || y >= kH - 24) ink = 0;
            p.At(x, y) = kInks[ink];
        }
    }
    return p;
}

}  // namespace packpictures
