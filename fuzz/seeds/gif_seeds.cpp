// Seeds of the GIF target: pictures of every table size and code size, hand-made code
// streams, interlacing, several images, extensions, broken headers and cut files. The first
// byte of a seed picks the picture mode: 0 for 13h, 1 for 101h, 2 for 103h, 3 for 105h, 4 for
// 12h.
#include <cstddef>
#include <utility>

#include "fuzz/seeds/seeds.h"
#include "tools/gif_writer/gif_writer.h"

namespace seeds {

namespace {

namespace gw = gif_writer;

// A fixed hash of the position, not a random source, so the same picture comes out at each build.
// The sums are unsigned because they are meant to wrap, and the top eight bits give a value from 0
// to 255, fit for a 256-colour table without a remainder.
int Noise(int x, int y) {
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return static_cast<int>(h >> 24);
}

using gw::OneImage;
using gw::Pixels;

// Puts the mode byte in front of the finished GIF, so offsets in the seed are one higher than in
// the file itself.
void Add(Corpus& corpus, const std::string& name, uint8_t mode, const gw::Bytes& file) {
    Bytes seed{mode};
    seed.insert(seed.end(), file.begin(), file.end());
    corpus.Add(name, seed);
}

// Packs pairs of code and bit width; the caller must widen the codes where a decoder would. With a
// minimum code size of 2, 4 is clear, 5 is end and 6 is the first free code. In
// "code-equal-to-next", 2 then 1 defines 6, and 7 is used just as it is being defined, giving 1 1.
// That fills the three-bit codes, so the 6 (giving 2 1) and the end code take four bits.
gw::Bytes Codes(std::initializer_list<std::pair<unsigned, int>> codes) {
    gw::CodeStream stream;
    for (auto [code, width] : codes) stream.Put(code, width);
    return stream.Finish();
}

}  // namespace

void GifSeeds(Corpus& corpus) {
    // Every table size, in each mode.
    for (int bits = 1; bits <= 8; ++bits) {
        int entries = 1 << bits;
        // The remainder keeps the noise inside the table: with 3 bits there are 8 entries and
        // pixels from 0 to 7.
        gw::Gif gif = OneImage(40, 12, Pixels(40, 12, [&](int x, int y) { return Noise(x, y) % entries; }), entries);
        // The modes take turns over the sizes: 1 to 4 bits get modes 1 to 4, 5 bits gets mode 0,
        // and 6 to 8 bits get modes 1 to 3.
        Add(corpus, "table-" + std::to_string(bits) + "-bit", static_cast<uint8_t>(bits % 5), gw::Encode(gif));
    }
    {
        gw::Gif gif = OneImage(33, 3, Pixels(33, 3, [](int x, int) { return x % 4; }), 4);
        // The pixels stay at 0 to 3, so the larger code size leaves literal codes that have no
        // colour in the table. The same picture is then encoded again with size 11.
        gw::FirstImage(gif).minCodeSize = 5;
        Add(corpus, "code-size-5-for-4-colours", 0, gw::Encode(gif));
        gw::FirstImage(gif).minCodeSize = 11;
        Add(corpus, "code-size-11", 0, gw::Encode(gif));
    }
    {
        // Past the file buffer of 32000 bytes, the table full and used without a clear.
        gw::Gif gif = OneImage(200, 200, Pixels(200, 200, Noise), 256);
        // Noise hardly compresses, and that is what takes 40000 pixels past the buffer size and
        // fills the code table; a smooth picture would do neither.
        gw::FirstImage(gif).lzw.deferredClear = true;
        Add(corpus, "full-table-without-clear", 0, gw::Encode(gif));
    }
    {
        gw::Gif gif = OneImage(100, 40, Pixels(100, 40, [](int x, int y) { return Noise(x, y) % 16; }), 16);
        gw::FirstImage(gif).lzw.clearEvery = 50;
        Add(corpus, "clear-every-50", 1, gw::Encode(gif));
        // The clear after 50 stays set from the seed before. With one byte in a sub-block, codes
        // of five bits and more run across sub-block borders.
        gw::FirstImage(gif).subBlockSize = 1;
        Add(corpus, "sub-blocks-of-one-byte", 2, gw::Encode(gif));
    }
    {
        // Tiles of 80 by 50 pixels in one colour: the pixel at (100, 60) gets (1 + 1) % 4 = 2.
        gw::Gif gif = OneImage(320, 200, Pixels(320, 200, [](int x, int y) { return (x / 80 + y / 50) % 4; }), 4);
        Add(corpus, "long-runs", 0, gw::Encode(gif));
    }
    {
        gw::Gif gif = OneImage(1024, 8, Pixels(1024, 8, [](int x, int y) { return (x + 7 * y) % 251; }), 256);
        Add(corpus, "wide-rows-in-1024x768", 3, gw::Encode(gif));
        // Width, height and pixels have to change together: 3000 by 2 is 6000 pixels, while the
        // old height of 8 would announce 24000.
        gw::FirstImage(gif).width = 3000;
        gw::FirstImage(gif).pixels = Pixels(3000, 2, [](int x, int y) { return (x + 7 * y) % 251; });
        gw::FirstImage(gif).height = 2;
        Add(corpus, "wider-than-the-row-buffer", 4, gw::Encode(gif));
    }
    // The heights vary which interlace passes have rows. One row leaves three passes empty, three
    // rows leave the second empty as it starts at row 4, eight give each pass a row, and thirteen
    // give the first two passes two rows each.
    for (uint16_t height : {1, 3, 8, 13}) {
        gw::Gif gif = OneImage(5, height, Pixels(5, height, [](int, int y) { return y + 1; }), 16);
        gw::FirstImage(gif).interlaced = true;
        Add(corpus, "interlaced-" + std::to_string(height) + "-rows", 4, gw::Encode(gif));
    }
    {
        // Hand-made code streams: a code equal to the next free one, a clear mid-stream, no
        // leading clear, undefined codes, data after the end code.
        const std::pair<const char*, gw::Bytes> streams[] = {
            {"code-equal-to-next", Codes({{4, 3}, {2, 3}, {1, 3}, {7, 3}, {6, 4}, {5, 4}})},
            {"clear-mid-stream", Codes({{4, 3}, {1, 3}, {2, 3}, {3, 3}, {6, 4}, {4, 4}, {0, 3}, {5, 3}})},
            {"no-leading-clear", Codes({{1, 3}, {2, 3}, {5, 3}})},
            {"undefined-after-clear", Codes({{4, 3}, {6, 3}, {5, 3}})},
            {"code-above-next", Codes({{4, 3}, {1, 3}, {7, 3}, {5, 3}})},
            {"bytes-after-end", [] {
                 // Nine bits of codes finish as two bytes; the two bytes pushed afterwards
                 // therefore lie behind the end code.
                 gw::Bytes b = Codes({{4, 3}, {1, 3}, {5, 3}});
                 b.push_back(0);
                 b.push_back('x');
                 return b;
             }()},
        };
        for (const auto& [name, data] : streams) {
            gw::Gif gif = OneImage(6, 2, {}, 4);
            // The streams above are written for size 2. Another size would move the clear and end
            // codes, and the same bits would read as something else.
            gw::FirstImage(gif).minCodeSize = 2;
            gw::FirstImage(gif).rawData = true;
            gw::FirstImage(gif).data = data;
            Add(corpus, name, 0, gw::Encode(gif));
        }
    }
    {
        // A second image with a local table, and extensions of every kind around it.
        gw::Gif gif = OneImage(6, 2, Pixels(6, 2, [](int x, int y) { return 20 + x + y * 6; }), 256);
        gw::Image second = gw::SecondImageWithLocalTable();
        // The control block makes colour 5 transparent for the picture after it, whose pixels run
        // from 20 to 31, so none of them is see-through.
        gw::Extension control{0xF9, {{0x01, 0x00, 0x00, 5}}};
        gw::Extension comment{0xFE, {{'m', 'a', 'd', 'e'}, {' ', 'h', 'e', 'r', 'e'}}};
        gw::Extension plainText{0x01, {gw::Bytes(12, 1), {'h', 'i'}}};
        gw::Extension application{0xFF, {{'Z', 'E', 'N', 'T', 'O', 'A', 'P', 'P', '1', '.', '0'}, {1, 0, 0}}};
        // Inserted at the front in this order, which keeps the control block directly before the
        // first picture, the one it applies to.
        gif.blocks.insert(gif.blocks.begin(), {application, comment, control});
        gif.blocks.push_back(plainText);
        // A label that GIF89a does not define, with no data sub-blocks at all.
        gif.blocks.push_back(gw::Extension{0x42, {}});
        gif.blocks.push_back(second);
        gif.backgroundIndex = 7;
        Add(corpus, "two-images-and-extensions", 1, gw::Encode(gif));
    }
    {
        // Header and block rules, each on a three-pixel picture.
        const std::pair<const char*, void (*)(gw::Gif&)> changes[] = {
            {"gif87a", [](gw::Gif& g) { g.signature = "GIF87a"; }},
            {"odd-signature", [](gw::Gif& g) { g.signature = "G\x01?x9!"; }},
            {"aspect-49", [](gw::Gif& g) { g.aspect = 49; }},
            {"unknown-block", [](gw::Gif& g) { g.blocks.push_back(gw::Raw{{'x'}}); }},
            {"no-trailer", [](gw::Gif& g) { g.trailer = false; }},
            {"no-colour-table", [](gw::Gif& g) { g.globalTable.clear(); }},
            {"code-size-0", [](gw::Gif& g) { gw::FirstImage(g).codeSizeByte = 0; }},
            {"code-size-12", [](gw::Gif& g) { gw::FirstImage(g).codeSizeByte = 12; }},
            {"no-end-code", [](gw::Gif& g) { gw::FirstImage(g).lzw.endCode = false; }},
            {"no-block-terminator", [](gw::Gif& g) { gw::FirstImage(g).terminator = false; }},
            {"huge-descriptor", [](gw::Gif& g) {
                 // Both sizes are the most a 16-bit field holds, though three pixels follow. Left
                 // plus width is 130535, which would wrap to 64999 in 16 bits.
                 gw::FirstImage(g).width = 65535;
                 gw::FirstImage(g).height = 65535;
                 gw::FirstImage(g).left = 65000;
                 gw::FirstImage(g).top = 65000;
             }},
        };
        for (const auto& [name, change] : changes) {
            // A new picture for each change, so that a seed differs from the plain one in a single
            // respect.
            gw::Gif gif = OneImage(3, 1, {1, 2, 3}, 4);
            change(gif);
            Add(corpus, name, 0, gw::Encode(gif));
        }
    }
    {
        // A picture cut inside each of its parts.
        gw::Gif gif = OneImage(4, 2, {1, 2, 3, 0, 3, 2, 1, 0}, 4);
        gif.blocks.insert(gif.blocks.begin(), gw::Extension{0xF9, {{0, 0, 0, 0}}});
        const gw::Bytes whole = gw::Encode(gif);
        // The cuts follow the layout: screen descriptor up to byte 13, colour table to 25, control
        // extension to 33, image descriptor to 43. So 11, 20, 29 and 37 fall inside those parts,
        // 43 just before the code size byte, and 46 after the first byte of code data. No length
        // may exceed the encoded file, or the copy would read past its end.
        for (size_t length : {11, 20, 29, 37, 43, 46}) {
            gw::Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
            Add(corpus, "cut-at-" + std::to_string(length), 0, cut);
        }
    }
}

}  // namespace seeds
