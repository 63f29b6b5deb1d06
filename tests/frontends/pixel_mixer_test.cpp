// The pixel mixer: each channel mixed alone and rounded, and the rows done four pixels at a
// time as they would be one by one.
#include "platform/frontends/sdl/pixel_mixer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/frontends/sdl/window_geometry.h"

namespace pc::frontends {
namespace {

TEST(PixelMixer, ScaledRowsMixTheirNeighboursChannelByChannel) {
    EXPECT_EQ(Mix(0x123456, 0xABCDEF, 0), 0x123456u);
    EXPECT_EQ(Mix(0x123456, 0xABCDEF, 256), 0xABCDEFu);
    EXPECT_EQ(Mix(0xFF0000, 0x0000FF, 128), 0x800080u) << "no channel runs into the next";
    EXPECT_EQ(Mix(0x000000, 0xFFFFFF, 64), 0x404040u);
    // Each channel as if mixed alone and rounded, whichever way the others go.
    const uint32_t levels[] = {0, 1, 2, 127, 128, 129, 254, 255};
    for (uint32_t low : levels)
        for (uint32_t high : levels)
            for (int weight = 0; weight <= 256; ++weight) {
                const uint32_t a = low << 16 | high << 8 | low, b = high << 16 | low << 8 | high;
                auto lane = [&](uint32_t x, uint32_t y) { return (x * (256 - weight) + y * weight + 128) / 256; };
                const uint32_t want = lane(low, high) << 16 | lane(high, low) << 8 | lane(low, high);
                ASSERT_EQ(Mix(a, b, weight), want) << low << " " << high << " " << weight;
            }

    // A red pixel beside a blue one, each doubled to four screen pixels and then to five.
    const uint32_t canvasRow[] = {0xFF0000, 0x0000FF};
    uint32_t out[5] = {};
    ScaleRow(canvasRow, 2, ScaleTaps(4, 2).data(), 4, out);
    EXPECT_EQ(std::vector<uint32_t>(out, out + 4), (std::vector<uint32_t>{0xFF0000, 0xFF0000, 0x0000FF, 0x0000FF}));
    ScaleRow(canvasRow, 2, ScaleTaps(5, 2).data(), 5, out);
    EXPECT_EQ(std::vector<uint32_t>(out, out + 5),
              (std::vector<uint32_t>{0xFF0000, 0xFF0000, 0x800080, 0x0000FF, 0x0000FF}));
    // Rows long enough to be done four pixels at a time give what the pixels give one by one.
    std::vector<uint32_t> row(13), other(37), wide(37), mixedDown(37);
    for (size_t i = 0; i < row.size(); ++i) row[i] = static_cast<uint32_t>(i * 0x1F3A57 + 0x0A0B0C) & 0xFFFFFF;
    for (int shown : {13, 26, 30, 37}) {
        const std::vector<Tap> taps = ScaleTaps(shown, 13);
        ScaleRow(row.data(), 13, taps.data(), shown, wide.data());
        for (int i = 0; i < shown; ++i) {
            const Tap t = taps[static_cast<size_t>(i)];
            const uint32_t right = row[static_cast<size_t>(std::min(t.first + 1, 12))];
            ASSERT_EQ(wide[static_cast<size_t>(i)], Mix(row[static_cast<size_t>(t.first)], right, t.weight)) << shown << " " << i;
        }
    }
    for (size_t i = 0; i < other.size(); ++i) other[i] = static_cast<uint32_t>(i * 0x0B1C2D) & 0xFFFFFF;
    MixRows(wide.data(), other.data(), 77, 37, mixedDown.data());
    for (size_t i = 0; i < 37; ++i) ASSERT_EQ(mixedDown[i], Mix(wide[i], other[i], 77)) << i;

    uint32_t down[5] = {};
    MixRows(out, std::vector<uint32_t>(5, 0xFFFFFF).data(), 128, 5, down);
    EXPECT_EQ(down[0], 0xFF8080u);
    EXPECT_EQ(down[2], 0xC080C0u);
}

}  // namespace
}  // namespace pc::frontends
