// Writes GIF files from readable recipes: a logical screen, colour tables, images given as
// colour indices (LZW-coded here) or as hand-made code streams, extensions and raw bytes.
// The recipes may describe broken files on purpose; nothing here checks them for sense.
#pragma once
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace gif_writer {

using Bytes = std::vector<uint8_t>;

struct Rgb {
    uint8_t red = 0, green = 0, blue = 0;
};

// How the LZW coder shapes its stream.
struct LzwOptions {
    int clearEvery = 0;         // a clear code after every N data codes (0: only when full)
    bool deferredClear = false; // on a full table go on without a clear code
    bool endCode = true;        // finish with the end-of-information code
};

// An image block. Pixels are given row by row in picture order; an interlaced image is
// written in its four passes.
struct Image {
    uint16_t left = 0, top = 0, width = 0, height = 0;
    bool interlaced = false;
    std::vector<Rgb> localTable;  // empty: none; otherwise 2 to 256 entries, padded to 2^n
    int minCodeSize = 0;          // 0: from the colour count, at least 2
    int codeSizeByte = -1;        // written in place of the code size when 0 or more
    Bytes pixels;
    LzwOptions lzw;
    // When set, these bytes are the image data as it stands (before sub-blocking) and the
    // pixels are not coded.
    bool rawData = false;
    Bytes data;
    size_t subBlockSize = 255;
    bool terminator = true;  // the zero-length sub-block after the data
};

struct Extension {
    uint8_t label = 0xF9;
    std::vector<Bytes> subBlocks;
};

// Bytes written as they stand, for blocks the other kinds cannot describe.
struct Raw {
    Bytes bytes;
};

using Block = std::variant<Image, Extension, Raw>;

struct Gif {
    std::string signature = "GIF89a";  // written as given, six bytes or not
    uint16_t width = 0, height = 0;
    std::vector<Rgb> globalTable;      // empty: none
    uint8_t colourResolution = 7;      // bits 4-6 of the flags
    uint8_t backgroundIndex = 0;
    uint8_t aspect = 0;
    std::vector<Block> blocks;
    bool trailer = true;
};

// The whole file.
Bytes Encode(const Gif& gif);
bool WriteFile(const std::string& path, const Bytes& bytes);

// The LZW code stream of the pixels, as the decoder reads it: a clear code first, codes low
// bit first, widths growing from minCodeSize + 1 to 12.
Bytes LzwEncode(const Bytes& pixels, int minCodeSize, const LzwOptions& options = {});

// Data cut into sub-blocks of at most blockSize bytes, each behind its length byte; the
// zero-length terminator is not included.
Bytes SubBlocks(const Bytes& data, size_t blockSize = 255);

// Packs codes of given widths low bit first, for hand-made code streams.
class CodeStream {
public:
    CodeStream& Put(unsigned code, int width);
    Bytes Finish() const;

private:
    Bytes bytes_;
    uint32_t bits_ = 0;
    int count_ = 0;
};

// Interlaced row order of an image of the given height: the picture row of each stored row.
std::vector<int> InterlacedRows(int height);

// Small helpers for recipes.
std::vector<Rgb> GreyRamp(int entries);  // entry i = i * 255 / (entries - 1) in all three

// Pixels of an image from a rule of (x, y), row by row.
template <typename Rule>
Bytes Pixels(int width, int height, Rule rule) {
    Bytes pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) pixels.push_back(static_cast<uint8_t>(rule(x, y)));
    return pixels;
}

// A picture of one image filling its screen, with a grey global table.
Gif OneImage(uint16_t width, uint16_t height, Bytes pixels, int tableEntries = 256);
Image& FirstImage(Gif& gif);
// A 2x1 image at (100, 50) with a local table of 16 reds (entry i is red i * 16), pixels 3
// and 15: a second image that brings its own colours.
Image SecondImageWithLocalTable();

}  // namespace gif_writer
