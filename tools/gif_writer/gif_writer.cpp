/*
 * Builds GIF images byte by byte from a description in memory. Encode writes the header, the
 * global table and the blocks in order; for a picture PutImage picks the code size, puts the rows
 * in storage order, and passes the pixels through LzwEncode and SubBlocks. LzwEncode packs its
 * codes with CodeStream. Signature, code size byte, raw data, terminator and trailer are written
 * as the description gives them, so the result need not be a valid GIF. The last functions build
 * small sample pictures.
 */
#include "tools/gif_writer/gif_writer.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <utility>

namespace gif_writer {

namespace {

// GIF stores 16-bit numbers with the low byte first.
void PutWord(Bytes& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

// Table size bits n: 2^(n+1) entries hold the table.
int TableBits(size_t entries) {
    // Five entries give 2, since 2 and 4 are too few and 8 is enough. The result stops at 7, the
    // most the three bits of the flags can hold, which stands for 256 entries.
    int n = 0;
    while (n < 7 && (size_t{2} << n) < entries) ++n;
    return n;
}

// A reader works out the table's length from the size bits alone, so the table is filled up to
// that power of two with default colours. Entries past 256 are not written.
void PutTable(Bytes& out, const std::vector<Rgb>& table) {
    size_t size = size_t{2} << TableBits(table.size());
    for (size_t i = 0; i < size; ++i) {
        Rgb c = i < table.size() ? table[i] : Rgb{};
        out.push_back(c.red);
        out.push_back(c.green);
        out.push_back(c.blue);
    }
}

// Never less than 1: a maximum of 0 or 1 gives 1, 4 gives 3 and 15 gives 4.
int BitsFor(unsigned maxValue) {
    int bits = 1;
    while ((1u << bits) <= maxValue) ++bits;
    return bits;
}

void PutImage(Bytes& out, const Image& image, const Gif& gif) {
    out.push_back(',');
    PutWord(out, image.left);
    PutWord(out, image.top);
    PutWord(out, image.width);
    PutWord(out, image.height);
    // 0x40 marks interlaced rows and 0x80 a local table, whose size bits are the lowest three.
    uint8_t flags = image.interlaced ? 0x40 : 0;
    if (!image.localTable.empty()) flags |= static_cast<uint8_t>(0x80 | TableBits(image.localTable.size()));
    out.push_back(flags);
    if (!image.localTable.empty()) PutTable(out, image.localTable);

    int minCodeSize = image.minCodeSize;
    // Zero asks for a size that fits. The largest pixel counts beside the table because LzwEncode
    // masks off higher bits: 16 colours need 4 bits, but a pixel of 20 raises that to 5. GIF
    // allows no size below 2.
    if (minCodeSize == 0) {
        size_t colours = !image.localTable.empty() ? image.localTable.size() : gif.globalTable.size();
        unsigned maxPixel = 1;
        for (uint8_t p : image.pixels) maxPixel = std::max<unsigned>(maxPixel, p);
        minCodeSize = std::max({2, colours > 1 ? TableBits(colours) + 1 : 1, BitsFor(maxPixel)});
    }
    // codeSizeByte changes only the byte written here; the pixels are still encoded with
    // minCodeSize, so the two can differ.
    out.push_back(static_cast<uint8_t>(image.codeSizeByte >= 0 ? image.codeSizeByte : minCodeSize));

    Bytes data;
    if (image.rawData) {
        data = image.data;
    } else {
        Bytes ordered = image.pixels;
        if (image.interlaced && image.width > 0) {
            std::vector<int> rows = InterlacedRows(image.height);
            ordered.clear();
            for (int row : rows) {
                size_t from = static_cast<size_t>(row) * image.width;
                // A pixel missing from a short buffer becomes 0, so an interlaced picture has its
                // full count. Without interlacing the pixels go to the encoder as they are.
                for (size_t x = 0; x < image.width; ++x)
                    ordered.push_back(from + x < image.pixels.size() ? image.pixels[from + x] : 0);
            }
        }
        data = LzwEncode(ordered, minCodeSize, image.lzw);
    }
    Bytes blocks = SubBlocks(data, image.subBlockSize);
    out.insert(out.end(), blocks.begin(), blocks.end());
    if (image.terminator) out.push_back(0);
}

}  // namespace

Bytes Encode(const Gif& gif) {
    Bytes out(gif.signature.begin(), gif.signature.end());
    PutWord(out, gif.width);
    PutWord(out, gif.height);
    // The colour resolution takes bits 4 to 6; the sort flag in bit 3 stays 0.
    uint8_t flags = static_cast<uint8_t>((gif.colourResolution & 7) << 4);
    if (!gif.globalTable.empty()) flags |= static_cast<uint8_t>(0x80 | TableBits(gif.globalTable.size()));
    out.push_back(flags);
    out.push_back(gif.backgroundIndex);
    out.push_back(gif.aspect);
    if (!gif.globalTable.empty()) PutTable(out, gif.globalTable);
    for (const Block& block : gif.blocks) {
        if (const auto* image = std::get_if<Image>(&block)) {
            PutImage(out, *image, gif);
        } else if (const auto* ext = std::get_if<Extension>(&block)) {
            out.push_back('!');
            out.push_back(ext->label);
            for (const Bytes& sub : ext->subBlocks) {
                out.push_back(static_cast<uint8_t>(sub.size()));
                out.insert(out.end(), sub.begin(), sub.end());
            }
            // A sub-block of length zero ends the extension.
            out.push_back(0);
        } else {
            const Raw& raw = std::get<Raw>(block);
            out.insert(out.end(), raw.bytes.begin(), raw.bytes.end());
        }
    }
    if (gif.trailer) out.push_back(';');
    return out;
}

bool WriteFile(const std::string& path, const Bytes& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    // With no bytes, data() may be null, so fwrite is not called.
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first in the condition, so the handle is closed even after a failed write, and
    // an error while flushing counts as failure.
    return std::fclose(f) == 0 && ok;
}

// Follows the strings known so far and writes a code when the next pixel no longer extends one.
// New strings get codes from clearCode + 2 on, so 0 can mean none in child.
Bytes LzwEncode(const Bytes& pixels, int minCodeSize, const LzwOptions& options) {
    const unsigned clearCode = 1u << minCodeSize, endCode = clearCode + 1;
    constexpr unsigned kTableSize = 4096;
    // child[code * 256 + pixel]: the code of that string followed by the pixel, 0 for none.
    std::vector<uint16_t> child(kTableSize * 256, 0);
    // The places set in child, so that a reset clears only these and not all 1,048,576.
    std::vector<size_t> used;
    CodeStream out;
    int width = minCodeSize + 1;
    unsigned encoderNext = clearCode + 2;  // the entry the encoder defines next
    unsigned decoderNext = clearCode + 2;  // the entry the decoder defines next: one behind
    bool firstAfterClear = true;
    int codesSinceClear = 0;

    auto reset = [&] {
        for (size_t at : used) child[at] = 0;
        used.clear();
        width = minCodeSize + 1;
        encoderNext = decoderNext = clearCode + 2;
        firstAfterClear = true;
        codesSinceClear = 0;
    };
    // Emits a data code and follows what the decoder does with it, so that the width of the
    // next code is the one the decoder expects.
    auto emit = [&](unsigned code) {
        out.Put(code, width);
        ++codesSinceClear;
        // The first code after a clear defines nothing for the decoder, hence its lag. With
        // minCodeSize 2 the codes start 3 bits wide and decoderNext at 6; the second code makes it
        // 7, the third 8, so the fourth is 4 bits wide. Width stops at 12.
        if (!firstAfterClear && decoderNext < kTableSize) {
            ++decoderNext;
            if (decoderNext == (1u << width) && width < 12) ++width;
        }
        firstAfterClear = false;
    };

    out.Put(clearCode, width);
    if (!pixels.empty()) {
        unsigned current = pixels[0] & (clearCode - 1);
        for (size_t i = 1; i < pixels.size(); ++i) {
            unsigned pixel = pixels[i] & (clearCode - 1);
            size_t at = static_cast<size_t>(current) * 256 + pixel;
            if (child[at] != 0) {
                current = child[at];
                continue;
            }
            emit(current);
            if (encoderNext < kTableSize) {
                child[at] = static_cast<uint16_t>(encoderNext++);
                used.push_back(at);
            }
            // Set before a possible clear: a single pixel is its own code and stays valid after
            // the reset, while a longer string's code would not.
            current = pixel;
            // With deferredClear a full table is kept and used on without new entries; clearEvery
            // can still force a clear.
            bool full = encoderNext == kTableSize && !options.deferredClear;
            if (full || (options.clearEvery > 0 && codesSinceClear >= options.clearEvery)) {
                // The clear code must go out at the old width, since the decoder narrows its codes
                // only after reading it.
                out.Put(clearCode, width);
                reset();
            }
        }
        // The string still open when the pixels run out. It goes through emit, so the end code
        // gets the width the decoder expects.
        emit(current);
    }
    if (options.endCode) out.Put(endCode, width);
    return out.Finish();
}

Bytes SubBlocks(const Bytes& data, size_t blockSize) {
    // At least 1, or the loop would never advance, and at most 255, which the length byte can
    // hold. With 255, 600 bytes become blocks of 255, 255 and 90. The closing zero is left to
    // PutImage.
    blockSize = std::clamp<size_t>(blockSize, 1, 255);
    Bytes out;
    for (size_t at = 0; at < data.size(); at += blockSize) {
        size_t n = std::min(blockSize, data.size() - at);
        out.push_back(static_cast<uint8_t>(n));
        out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
                   data.begin() + static_cast<std::ptrdiff_t>(at + n));
    }
    return out;
}

// Packs codes from the lowest bit up. The 3-bit codes 4, 1 and 5 add up to 4 + 8 + 320 = 332: the
// byte 0x4C goes out, and one bit, a 1, waits for the next code.
CodeStream& CodeStream::Put(unsigned code, int width) {
    bits_ |= (code & ((1u << width) - 1)) << count_;
    count_ += width;
    while (count_ >= 8) {
        bytes_.push_back(static_cast<uint8_t>(bits_ & 0xFF));
        bits_ >>= 8;
        count_ -= 8;
    }
    return *this;
}

// The bits left over go into a last byte filled up with zeros. The stream itself is unchanged, so
// more codes can still be added afterwards.
Bytes CodeStream::Finish() const {
    Bytes out = bytes_;
    if (count_ > 0) out.push_back(static_cast<uint8_t>(bits_ & 0xFF));
    return out;
}

// The picture's rows in the order they are stored, over four passes. Height 10 gives 0, 8, then 4,
// then 2, 6, then 1, 3, 5, 7, 9.
std::vector<int> InterlacedRows(int height) {
    static const int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
    std::vector<int> rows;
    for (int pass = 0; pass < 4; ++pass)
        for (int y = kStart[pass]; y < height; y += kStep[pass]) rows.push_back(y);
    return rows;
}

std::vector<Rgb> GreyRamp(int entries) {
    std::vector<Rgb> table;
    for (int i = 0; i < entries; ++i) {
        // Spread evenly from black to white: four entries give 0, 85, 170 and 255. A single entry
        // is black, which avoids dividing by zero.
        auto v = static_cast<uint8_t>(entries > 1 ? i * 255 / (entries - 1) : 0);
        table.push_back({v, v, v});
    }
    return table;
}

Gif OneImage(uint16_t width, uint16_t height, Bytes pixels, int tableEntries) {
    Gif gif;
    gif.width = width;
    gif.height = height;
    gif.globalTable = GreyRamp(tableEntries);
    Image image;
    image.width = width;
    image.height = height;
    image.pixels = std::move(pixels);
    gif.blocks.push_back(image);
    return gif;
}

// The first block must exist and be an Image; another kind makes std::get throw. The reference
// holds only while gif.blocks is not changed.
Image& FirstImage(Gif& gif) { return std::get<Image>(gif.blocks.front()); }

// Two pixels at (100,50), so a screen must be at least 102 by 51 to hold them. The table is a ramp
// of reds in steps of 16, so pixels 3 and 15 show red 48 and 240.
Image SecondImageWithLocalTable() {
    Image second;
    second.left = 100;
    second.top = 50;
    second.width = 2;
    second.height = 1;
    for (int i = 0; i < 16; ++i) second.localTable.push_back({static_cast<uint8_t>(i * 16), 0, 0});
    second.pixels = {3, 15};
    return second;
}

}  // namespace gif_writer
