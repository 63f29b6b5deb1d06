// The scaled picture's pixels: two 0xRRGGBB pixels mixed in 256ths, four at a time where the
// compiler's vectors allow, a canvas row scaled across by its taps and two scaled rows mixed
// down.
#pragma once
#include <cstdint>
#include <cstring>

namespace pc::frontends {

// How one screen pixel is made along one axis: canvas pixel `first`, mixed with the next one
// by `weight` 256ths.
struct Tap {
    int first = 0;
    int weight = 0;
    bool operator==(const Tap&) const = default;
};

// Two 0xRRGGBB pixels mixed, `weight` 256ths of b, rounded; weight 0 gives a exactly. Red and
// blue are mixed together in one word: each lane's result lies between its two values, so
// what a negative difference borrows lands between or above the lanes, where the mask drops it.
// Pixels is one pixel or a vector of them, weight one or one for each.
template <typename Pixels, typename Weight>
inline Pixels MixPixels(Pixels a, Pixels b, Weight weight) {
    const Pixels redBlue = a & 0xFF00FF, green = a & 0x00FF00;
    return ((redBlue + ((((b & 0xFF00FF) - redBlue) * weight + 0x800080) >> 8)) & 0xFF00FF) |
           ((green + ((((b & 0x00FF00) - green) * weight) >> 8) + 0x80) & 0x00FF00);
}

inline uint32_t Mix(uint32_t a, uint32_t b, int weight) { return MixPixels(a, b, static_cast<uint32_t>(weight)); }

using FourPixels = uint32_t __attribute__((vector_size(16)));

// One canvas row of `width` pixels scaled across: out[i] made by taps[i], which go left to
// right. Four at a time while the four pixels' right neighbours lie in the row.
inline void ScaleRow(const uint32_t* canvasRow, int width, const Tap* taps, int count, uint32_t* out) {
    int i = 0;
    for (; i + 4 <= count && taps[i + 3].first + 1 < width; i += 4) {
        FourPixels a, b, weights;
        for (int j = 0; j < 4; ++j) {
            a[j] = canvasRow[taps[i + j].first];
            b[j] = canvasRow[taps[i + j].first + 1];
            weights[j] = static_cast<uint32_t>(taps[i + j].weight);
        }
        const FourPixels mixed = MixPixels(a, b, weights);
        std::memcpy(out + i, &mixed, sizeof mixed);
    }
    for (; i < count; ++i) {
        const Tap t = taps[i];
        out[i] = t.weight ? Mix(canvasRow[t.first], canvasRow[t.first + 1], t.weight) : canvasRow[t.first];
    }
}

// Two scaled rows mixed down: `weight` 256ths of the lower one. Four pixels at a time, as a
// text screen mixes nearly every row of the window whenever it changes whole.
inline void MixRows(const uint32_t* upper, const uint32_t* lower, int weight, int count, uint32_t* out) {
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        FourPixels a, b;
        std::memcpy(&a, upper + i, sizeof a);
        std::memcpy(&b, lower + i, sizeof b);
        const FourPixels mixed = MixPixels(a, b, static_cast<uint32_t>(weight));
        std::memcpy(out + i, &mixed, sizeof mixed);
    }
    for (; i < count; ++i) out[i] = Mix(upper[i], lower[i], weight);
}

}  // namespace pc::frontends
