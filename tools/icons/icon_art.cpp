#include "tools/icons/icon_art.h"

#include <algorithm>
#include <cmath>

namespace icons {

namespace {

constexpr Rgba kClear{};

Rgba Hex(uint32_t rgb) {
    return {((rgb >> 16) & 255) / 255.0f, ((rgb >> 8) & 255) / 255.0f, (rgb & 255) / 255.0f, 1};
}

Rgba Mix(Rgba a, Rgba b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// Signed distance to a box with rounded corners: below 0 inside.
float Box(float x, float y, float x0, float y0, float x1, float y1, float radius) {
    float qx = std::fabs(x - (x0 + x1) / 2) - ((x1 - x0) / 2 - radius);
    float qy = std::fabs(y - (y0 + y1) / 2) - ((y1 - y0) / 2 - radius);
    float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
    return outside + std::min(std::max(qx, qy), 0.0f) - radius;
}

// The screen of the monitor: a striped sun going down behind a grid, under a violet sky.
Rgba Sunset(float x, float y) {
    const float horizon = 0.52f;
    if (y < horizon) {
        float dx = x - 0.5f, dy = y - horizon;
        bool stripeGap = dy > -0.12f && std::fmod(-dy, 0.04f) < 0.012f + (dy + 0.12f) * 0.1f;
        if (dx * dx + dy * dy < 0.19f * 0.19f && !stripeGap) return Mix(Hex(0xFFE448), Hex(0xFF5A28), (y - 0.33f) / 0.19f);
        return Mix(Hex(0x0C0C48), Hex(0xB4287A), (y - 0.14f) / (horizon - 0.14f));
    }
    // Lines towards a point on the horizon and lines closer together towards it.
    float depth = (y - horizon) / (0.72f - horizon);
    float across = (x - 0.5f) / std::max(depth, 0.05f);
    bool grid = std::fabs(across - std::round(across * 4) / 4) * depth < 0.012f ||
                std::fabs(std::sqrt(depth) * 5 - std::round(std::sqrt(depth) * 5)) < 0.1f;
    return grid ? Hex(0x30D8E8) : Hex(0x240A3C);
}

}  // namespace

Rgba ViewerIcon(float x, float y) {
    if (Box(x, y, 0.14f, 0.15f, 0.86f, 0.72f, 0.05f) < 0) return Sunset(x, y);
    float body = Box(x, y, 0.04f, 0.06f, 0.96f, 0.82f, 0.1f);
    if (body < 0) {
        float dx = x - 0.84f, dy = y - 0.77f;
        if (dx * dx + dy * dy < 0.022f * 0.022f) return Hex(0x40E040);  // the power light
        return body > -0.025f ? Hex(0x8E8676) : Mix(Hex(0xE2DACA), Hex(0xC4BCAA), y);
    }
    if (Box(x, y, 0.42f, 0.8f, 0.58f, 0.9f, 0) < 0) return Hex(0x9A9282);   // the neck
    if (Box(x, y, 0.26f, 0.87f, 0.74f, 0.95f, 0.03f) < 0) return Hex(0x7E7668);  // the foot
    return kClear;
}

Rgba GeneratorIcon(float x, float y) {
    float sheet = Box(x, y, 0.14f, 0.04f, 0.86f, 0.96f, 0.05f);
    if (sheet >= 0) return kClear;
    if (sheet > -0.022f) return Hex(0x8C887E);
    if (y < 0.22f) {  // the title bar with its title
        if (Box(x, y, 0.24f, 0.11f, 0.64f, 0.16f, 0) < 0) return Hex(0xFFD83C);
        return Hex(0x1E3C9C);
    }
    for (int row = 0; row < 4; ++row) {
        float line = 0.38f + row * 0.15f;
        if (Box(x, y, 0.24f, line - 0.045f, 0.4f, line, 0) < 0) return Hex(0x2C9CB4);  // a question
        if (row == 2 && Box(x, y, 0.45f, line - 0.07f, 0.52f, line - 0.005f, 0) < 0) return Hex(0xE03C3C);  // the cursor
        if (Box(x, y, 0.45f, line - 0.018f, 0.77f, line, 0) < 0) return Hex(0x8A8A8A);  // an answer line
    }
    return Hex(0xF6F2E8);
}

std::vector<uint8_t> Render(Drawing drawing, int size) {
    const int grid = size < 64 ? 8 : 4;  // the small sizes need more samples to keep their lines
    std::vector<uint8_t> pixels;
    pixels.reserve(static_cast<size_t>(size) * size * 4);
    for (int py = 0; py < size; ++py) {
        for (int px = 0; px < size; ++px) {
            // Colours are summed weighted by their cover, so that a clear edge does not darken.
            float r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < grid; ++sy) {
                for (int sx = 0; sx < grid; ++sx) {
                    Rgba c = drawing((px + (sx + 0.5f) / grid) / size, (py + (sy + 0.5f) / grid) / size);
                    r += c.r * c.a;
                    g += c.g * c.a;
                    b += c.b * c.a;
                    a += c.a;
                }
            }
            auto byte = [](float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
            float n = static_cast<float>(grid * grid);
            pixels.push_back(a > 0 ? byte(r / a) : 0);
            pixels.push_back(a > 0 ? byte(g / a) : 0);
            pixels.push_back(a > 0 ? byte(b / a) : 0);
            pixels.push_back(byte(a / n));
        }
    }
    return pixels;
}

}  // namespace icons
