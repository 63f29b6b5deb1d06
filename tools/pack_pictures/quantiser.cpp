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

// Median cut: the box of samples with the widest spread is halved until there are as many
// boxes as colours (or none can be split); each box's mean is an entry of the table.
std::vector<gif_writer::Rgb> MedianCut(std::vector<Rgb8> samples, int colours) {
    std::vector<Box> boxes{{0, samples.size()}};
    Measure(boxes[0], samples);
    while (boxes.size() < static_cast<size_t>(colours)) {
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

    std::vector<gif_writer::Rgb> palette;
    for (const Box& box : boxes) {
        std::array<long, 3> sum{};
        for (size_t i = box.begin; i < box.end; ++i) {
            for (int ch = 0; ch < 3; ++ch) sum[ch] += samples[i][ch];
        }
        long n = static_cast<long>(box.end - box.begin);
        palette.push_back({static_cast<uint8_t>(SixBits(static_cast<int>(sum[0] / n))),
                           static_cast<uint8_t>(SixBits(static_cast<int>(sum[1] / n))),
                           static_cast<uint8_t>(SixBits(static_cast<int>(sum[2] / n)))});
    }
    palette.resize(static_cast<size_t>(colours));
    return palette;
}

// The entry nearest to a colour of six bits per component, green weighing most.
int16_t Nearest(const std::vector<gif_writer::Rgb>& palette, int r, int g, int b) {
    long best = -1;
    int16_t index = 0;
    for (size_t i = 0; i < palette.size(); ++i) {
        const gif_writer::Rgb& p = palette[i];
        long dr = (p.red >> 2) - r, dg = (p.green >> 2) - g, db = (p.blue >> 2) - b;
        long d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
        if (best < 0 || d < best) {
            best = d;
            index = static_cast<int16_t>(i);
        }
    }
    return index;
}

// Each pixel moved by about half a step of six bits along a 4x4 Bayer matrix, then its nearest
// entry; the answers are kept per six-bit colour, as most pixels share a few.
std::vector<uint8_t> OrderedDither(const Picture& picture, const std::vector<gif_writer::Rgb>& palette) {
    static constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    std::vector<int16_t> nearest(64 * 64 * 64, -1);
    std::vector<uint8_t> indices;
    indices.reserve(picture.pixels.size());
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            Rgb8 v = ToRgb8(picture.pixels[static_cast<size_t>(y) * picture.width + x]);
            int offset = (kBayer[y & 3][x & 3] - 8) / 2;
            int r = std::clamp(v[0] + offset, 0, 255) >> 2, g = std::clamp(v[1] + offset, 0, 255) >> 2,
                b = std::clamp(v[2] + offset, 0, 255) >> 2;
            int16_t& cached = nearest[(r << 12) | (g << 6) | b];
            if (cached < 0) cached = Nearest(palette, r, g, b);
            indices.push_back(static_cast<uint8_t>(cached));
        }
    }
    return indices;
}

}  // namespace

IndexedPicture Quantise(const Picture& picture, int colours) {
    colours = std::clamp(colours, 2, 256);
    std::vector<Rgb8> samples;
    samples.reserve(picture.pixels.size());
    for (const Colour& c : picture.pixels) {
        Rgb8 v = ToRgb8(c);
        samples.push_back({SixBits(v[0]), SixBits(v[1]), SixBits(v[2])});
    }
    IndexedPicture out;
    out.palette = MedianCut(std::move(samples), colours);
    out.indices = colours < 256 ? Diffuse(picture, out.palette) : OrderedDither(picture, out.palette);
    return out;
}

std::vector<uint8_t> Diffuse(const Picture& picture, const std::vector<gif_writer::Rgb>& palette) {
    const int w = picture.width;
    // The errors of this row and the next, with a spare column on either side.
    std::vector<std::array<float, 3>> here(static_cast<size_t>(w) + 2), next(here.size());
    std::vector<uint8_t> indices;
    indices.reserve(picture.pixels.size());
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < w; ++x) {
            const Colour& c = picture.pixels[static_cast<size_t>(y) * w + x];
            std::array<float, 3> want = {Clamp01(c.r) * 255 + here[x + 1][0], Clamp01(c.g) * 255 + here[x + 1][1],
                                         Clamp01(c.b) * 255 + here[x + 1][2]};
            size_t best = 0;
            float bestDistance = -1;
            for (size_t i = 0; i < palette.size(); ++i) {
                float dr = palette[i].red - want[0], dg = palette[i].green - want[1], db = palette[i].blue - want[2];
                float d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
                if (bestDistance < 0 || d < bestDistance) {
                    bestDistance = d;
                    best = i;
                }
            }
            indices.push_back(static_cast<uint8_t>(best));
            const gif_writer::Rgb& p = palette[best];
            std::array<float, 3> error = {want[0] - p.red, want[1] - p.green, want[2] - p.blue};
            for (int ch = 0; ch < 3; ++ch) {
                // An error beyond the range a pixel can show is not carried, or it smears.
                float e = std::clamp(error[ch], -128.0f, 128.0f);
                here[x + 2][ch] += e * 7 / 16;
                next[x][ch] += e * 3 / 16;
                next[x + 1][ch] += e * 5 / 16;
                next[x + 2][ch] += e * 1 / 16;
            }
        }
        here.swap(next);
        std::fill(next.begin(), next.end(), std::array<float, 3>{});
    }
    return indices;
}

}  // namespace packpictures
