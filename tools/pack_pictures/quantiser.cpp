#include "tools/pack_pictures/quantiser.h"

#include <algorithm>
#include <array>
#include <numeric>

namespace packpictures {

namespace {

using Rgb8 = std::array<int, 3>;

// The viewer loads six bits per component into the DAC, so the table is made of colours it can
// show: two entries that differ only in the low bits would look the same.
int SixBits(int v) {
    int six = std::clamp(v, 0, 255) >> 2;
    return (six << 2) | (six >> 4);
}

Rgb8 ToRgb8(const Colour& c) {
    return {static_cast<int>(std::lround(Clamp01(c.r) * 255)),
            static_cast<int>(std::lround(Clamp01(c.g) * 255)),
            static_cast<int>(std::lround(Clamp01(c.b) * 255))};
}

struct Box {
    size_t begin, end;
    int channel = 0, range = 0;
};

void Measure(Box& box, const std::vector<Rgb8>& samples) {
    box.range = -1;
    for (int ch = 0; ch < 3; ++ch) {
        int lo = 255, hi = 0;
        for (size_t i = box.begin; i < box.end; ++i) {
            lo = std::min(lo, samples[i][ch]);
            hi = std::max(hi, samples[i][ch]);
        }
        if (hi - lo > box.range) {
            box.range = hi - lo;
            box.channel = ch;
        }
    }
}

}  // namespace

IndexedPicture Quantise(const Picture& picture) {
    std::vector<Rgb8> samples;
    samples.reserve(picture.pixels.size());
    for (const Colour& c : picture.pixels) {
        Rgb8 v = ToRgb8(c);
        samples.push_back({SixBits(v[0]), SixBits(v[1]), SixBits(v[2])});
    }

    std::vector<Box> boxes{{0, samples.size()}};
    Measure(boxes[0], samples);
    while (boxes.size() < 256) {
        // Split the box with the widest spread, weighted a little by how many pixels it holds,
        // so that large smooth areas get their share of entries.
        auto score = [](const Box& b) {
            return static_cast<double>(b.range) * std::sqrt(static_cast<double>(b.end - b.begin));
        };
        auto widest = std::max_element(boxes.begin(), boxes.end(),
                                       [&](const Box& a, const Box& b) { return score(a) < score(b); });
        if (widest->range <= 0) break;
        Box box = *widest;
        size_t middle = box.begin + (box.end - box.begin) / 2;
        std::nth_element(samples.begin() + static_cast<std::ptrdiff_t>(box.begin),
                         samples.begin() + static_cast<std::ptrdiff_t>(middle),
                         samples.begin() + static_cast<std::ptrdiff_t>(box.end),
                         [&](const Rgb8& a, const Rgb8& b) { return a[box.channel] < b[box.channel]; });
        Box low{box.begin, middle}, high{middle, box.end};
        Measure(low, samples);
        Measure(high, samples);
        *widest = low;
        boxes.push_back(high);
    }

    IndexedPicture out;
    for (const Box& box : boxes) {
        std::array<long, 3> sum{};
        for (size_t i = box.begin; i < box.end; ++i) {
            for (int ch = 0; ch < 3; ++ch) sum[ch] += samples[i][ch];
        }
        long n = static_cast<long>(box.end - box.begin);
        out.palette.push_back({static_cast<uint8_t>(SixBits(static_cast<int>(sum[0] / n))),
                               static_cast<uint8_t>(SixBits(static_cast<int>(sum[1] / n))),
                               static_cast<uint8_t>(SixBits(static_cast<int>(sum[2] / n)))});
    }
    out.palette.resize(256);

    static constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    std::vector<int16_t> nearest(64 * 64 * 64, -1);
    out.indices.reserve(picture.pixels.size());
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            Rgb8 v = ToRgb8(picture.pixels[static_cast<size_t>(y) * picture.width + x]);
            int offset = (kBayer[y & 3][x & 3] - 8) / 2;  // about half a step of six bits
            int r = std::clamp(v[0] + offset, 0, 255) >> 2, g = std::clamp(v[1] + offset, 0, 255) >> 2,
                b = std::clamp(v[2] + offset, 0, 255) >> 2;
            int16_t& cached = nearest[(r << 12) | (g << 6) | b];
            if (cached < 0) {
                long best = -1;
                for (size_t i = 0; i < out.palette.size(); ++i) {
                    const gif_writer::Rgb& p = out.palette[i];
                    long dr = (p.red >> 2) - r, dg = (p.green >> 2) - g, db = (p.blue >> 2) - b;
                    long d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
                    if (best < 0 || d < best) {
                        best = d;
                        cached = static_cast<int16_t>(i);
                    }
                }
            }
            out.indices.push_back(static_cast<uint8_t>(cached));
        }
    }
    return out;
}

}  // namespace packpictures
