#include <cmath>

#include "tools/pack_pictures/scenes.h"

namespace packpictures {

namespace {

constexpr int kW = 1024, kH = 768;
constexpr int kMaxIterations = 1500;
// A spiral in the valley between the set's main body and its left bulb.
constexpr double kCentreX = -0.743343887037151, kCentreY = 0.131275904205330;
constexpr double kWidth = 0.0032;

// Escape time with a fractional part, so that the colour bands run smoothly; -1 inside.
double Escape(double cx, double cy) {
    double x = 0, y = 0;
    for (int i = 0; i < kMaxIterations; ++i) {
        double xx = x * x, yy = y * y;
        if (xx + yy > 256) return i + 1 - std::log2(std::log2(xx + yy) / 2);
        y = 2 * x * y + cy;
        x = xx - yy + cx;
    }
    return -1;
}

Colour Palette(double t) {
    // three cosine waves out of step give a cycle from deep blue through gold to white
    auto wave = [t](double phase) {
        return static_cast<float>(0.5 + 0.5 * std::cos(6.2831853 * (t + phase)));
    };
    return Colour{wave(0.52f), wave(0.38f), wave(0.20f)} * 0.92f + Rgb(6, 4, 20);
}

}  // namespace

Picture DrawSpiral() {
    Picture p(kW, kH);
    const double step = kWidth / kW;
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            double cx = kCentreX + (x - kW / 2.0 + 0.5) * step, cy = kCentreY - (y - kH / 2.0 + 0.5) * step;
            double n = Escape(cx, cy);
            p.At(x, y) = n < 0 ? Rgb(0, 0, 0) : Palette(std::sqrt(n) * 0.12);
        }
    }
    return p;
}

}  // namespace packpictures
