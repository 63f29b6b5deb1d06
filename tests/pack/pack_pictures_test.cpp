// The pack's GIF pictures as the viewer reads them: one full-screen image each, in the size of
// one of the viewer's modes (or too large for all of them), with image data that decodes to
// every pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using Bytes = std::vector<uint8_t>;

struct Decoded {
    std::string signature;
    int width = 0, height = 0;  // logical screen
    int extensions = 0;
    int aspect = -1;
    int tableEntries = 0;
    std::vector<uint32_t> table;
    int images = 0;
    int imageLeft = -1, imageTop = -1, imageWidth = 0, imageHeight = 0;
    bool interlaced = false;
    Bytes pixels;
    bool endCode = false, trailer = false;
};

// A plain decoder after the GIF standard; anything it cannot follow leaves the result
// without pixels or without its end markers.
Decoded Decode(const Bytes& f) {
    Decoded d;
    size_t at = 0;
    auto byte = [&]() -> int { return at < f.size() ? f[at++] : -1; };
    auto word = [&] {
        int lo = byte(), hi = byte();
        return lo | (hi << 8);
    };
    if (f.size() < 13 || f[0] != 'G') return d;
    d.signature.assign(f.begin(), f.begin() + 6);
    at = 6;
    d.width = word();
    d.height = word();
    int flags = byte();
    byte();
    d.aspect = byte();
    auto table = [&](int flagBits) {
        int n = 1 << ((flagBits & 7) + 1);
        d.tableEntries = n;
        d.table.clear();
        for (int i = 0; i < n; ++i) {
            uint32_t r = static_cast<uint32_t>(byte()), g = static_cast<uint32_t>(byte()),
                     b = static_cast<uint32_t>(byte());
            d.table.push_back((r >> 2) << 12 | (g >> 2) << 6 | (b >> 2));  // as the DAC keeps it
        }
    };
    if (flags & 0x80) table(flags);
    while (true) {
        int kind = byte();
        if (kind == ';') {
            d.trailer = true;
            return d;
        }
        if (kind == '!') {
            ++d.extensions;
            byte();
            for (int n = byte(); n > 0; n = byte()) at += static_cast<size_t>(n);
            continue;
        }
        if (kind != ',') return d;
        ++d.images;
        d.imageLeft = word();
        d.imageTop = word();
        d.imageWidth = word();
        d.imageHeight = word();
        int imageFlags = byte();
        d.interlaced = imageFlags & 0x40;
        if (imageFlags & 0x80) table(imageFlags);
        int minCodeSize = byte();
        Bytes data;
        for (int n = byte(); n > 0; n = byte()) {
            for (int i = 0; i < n; ++i) data.push_back(static_cast<uint8_t>(byte()));
        }
        if (minCodeSize < 2 || minCodeSize > 11) return d;
        const int clear = 1 << minCodeSize, end = clear + 1;
        std::vector<int> prefix(4096, -1), suffix(4096, 0);
        for (int c = 0; c < clear; ++c) suffix[c] = c;
        int size = minCodeSize + 1, next = clear + 2, previous = -1;
        size_t bit = 0;
        Bytes string;
        while (true) {
            if (bit + static_cast<size_t>(size) > data.size() * 8) return d;
            int code = 0;
            for (int i = 0; i < size; ++i, ++bit) code |= ((data[bit / 8] >> (bit % 8)) & 1) << i;
            if (code == clear) {
                size = minCodeSize + 1;
                next = clear + 2;
                previous = -1;
                continue;
            }
            if (code == end) {
                d.endCode = true;
                break;
            }
            if (code > next || (code == next && previous < 0)) return d;
            int walk = code == next ? previous : code;
            string.clear();
            for (int c = walk; c >= 0; c = prefix[c]) string.push_back(static_cast<uint8_t>(suffix[c]));
            std::reverse(string.begin(), string.end());
            if (code == next) string.push_back(string.front());
            if (previous >= 0 && next < 4096) {
                prefix[next] = previous;
                suffix[next] = string.front();
                ++next;
                if (next == (1 << size) && size < 12) ++size;
            }
            d.pixels.insert(d.pixels.end(), string.begin(), string.end());
            previous = code;
        }
    }
}

struct Expected {
    const char* name;
    int width, height;
    bool interlaced;
    int colours;
    const char* signature;
};

const Expected kPictures[] = {
    {"DUNES.GIF", 320, 200, false, 256, "GIF89a"},     // mode 13h, with or without the VBE
    {"AURORA.GIF", 640, 480, true, 256, "GIF89a"},     // mode 101h, drawn in four passes
    {"NEBULA.GIF", 800, 600, false, 256, "GIF89a"},    // mode 103h
    {"SPIRAL.GIF", 1024, 768, false, 256, "GIF89a"},   // mode 105h
    {"GIANT.GIF", 1280, 1024, false, 8, "GIF89a"},     // too large for every mode
    {"SPHERES.GIF", 320, 200, false, 16, "GIF87a"},    // the first version of the format
    {"MOON.GIF", 640, 480, false, 2, "GIF89a"},        // two colours: the smallest code size
};

TEST(PackPictures, EachPictureFillsItsScreenAndDecodesWhole) {
    for (const Expected& e : kPictures) {
        SCOPED_TRACE(e.name);
        std::ifstream in(fs::path(DEMO_PACK_DIR) / e.name, std::ios::binary);
        ASSERT_TRUE(in) << "not built: the demo_pack target draws it";
        Decoded d = Decode(Bytes(std::istreambuf_iterator<char>(in), {}));
        EXPECT_EQ(d.signature, e.signature);
        EXPECT_EQ(d.extensions, 0) << "the first version has no extension blocks; none needed in the rest";
        EXPECT_EQ(d.width, e.width);
        EXPECT_EQ(d.height, e.height);
        EXPECT_EQ(d.aspect, 0) << "the viewer refuses any other aspect byte";
        EXPECT_EQ(d.tableEntries, e.colours);
        EXPECT_EQ(d.images, 1);
        EXPECT_EQ(d.imageLeft, 0);
        EXPECT_EQ(d.imageTop, 0);
        EXPECT_EQ(d.imageWidth, e.width);
        EXPECT_EQ(d.imageHeight, e.height);
        EXPECT_EQ(d.interlaced, e.interlaced);
        EXPECT_TRUE(d.endCode);
        EXPECT_TRUE(d.trailer);
        EXPECT_EQ(d.pixels.size(), static_cast<size_t>(e.width) * e.height);
        // A rich picture: most of a large table in use and all of a small one, in colours the
        // DAC can tell apart.
        std::set<uint8_t> used(d.pixels.begin(), d.pixels.end());
        std::set<uint32_t> shown;
        for (uint8_t i : used) shown.insert(d.table[i]);
        EXPECT_GE(shown.size(), e.colours == 256 ? 180u : static_cast<size_t>(e.colours));
    }
}

}  // namespace
