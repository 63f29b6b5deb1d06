// The GIF reader: decodes a GIF file straight onto the graphics screen, each finished row
// through the row writer, each colour table into the DAC.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include "platform/dos.h"

namespace viewer {

constexpr size_t kGifFileBufferBytes = 32000;
constexpr size_t kGifRowBufferBytes = 2048;
constexpr size_t kGifCodeTableSize = 4096;

// Results of DecodeGif.
enum GifResult : uint16_t {
    kGifOk = 0,          // read up to the trailer, or up to the end of the file
    kGifOpenFailed = 1,  // opening the file or reading its first buffer failed
    kGifNotGif = 2,      // the first byte is not "G"
    kGifBadBlock = 3,    // a non-zero byte after the background index, or an unknown block
    kGifBrokenData = 4,  // the file ends, or its data breaks, inside an image
};

// One entry of the code table. A string is kept by its last 8 indices and the code whose
// string is this one without them, so that writing it costs a store per 8 indices: the
// entries of lengths 1 to 8 hold the whole string, and every longer one points back by its
// length's remainder (1 to 8) to an entry whose length is a multiple of 8.
struct GifCode {
    uint64_t tail = 0;    // the last 8 indices, the last one in the highest byte; fewer in a shorter string
    uint16_t back = 0;    // the entry of length (length - 1) / 8 * 8, when length > 8
    uint16_t length = 0;  // indices in the string, 1 to 4096
    uint8_t first = 0;    // the string's first index
};
static_assert(sizeof(GifCode) == 16);

// Every table and counter of one decode. DecodeGif zeroes all of it when it starts, so a
// decode never sees what an earlier one left, and nothing is allocated while decoding.
struct GifWorkArea {
    std::array<uint8_t, 768> paletteBuffer{};  // red, green, blue; 8 bits until loaded
    // Both buffers have room for a whole 8-byte store past their last byte.
    std::array<uint8_t, kGifRowBufferBytes + 8> rowBuffer{};
    std::array<uint8_t, kGifCodeTableSize + 8> stringBuffer{};
    // Entries from the clear code + 2 up to nextCode are defined; the roots below the clear
    // code never change within an image.
    std::array<GifCode, kGifCodeTableSize> codes{};

    bool fileOpen = false;
    uint8_t* fileBuffer = nullptr;  // the caller's buffer
    size_t bufferFill = 0;          // bytes the last read put into it
    size_t bufferLeft = 0;
    bool fileEnded = false;         // every further byte is the end marker

    uint16_t blockLeft = 0;
    uint32_t bitBuffer = 0;
    uint16_t bitCount = 0;
    uint16_t clearCode = 0, endCode = 0, codeSize = 0, nextCode = 0, codeLimit = 0;
    int32_t oldCode = -1;
    bool imageDone = false;
    uint16_t imageWidth = 0, imageHeight = 0;
    uint8_t interlaced = 0;
    uint16_t rowFill = 0;
    uint16_t pixelsLeft = 0;
    uint32_t rowY = 0;  // wider than a screen row, so that a long overrun never wraps to 0
    uint8_t pass = 0;
    uint8_t backgroundIndex = 0;
    uint16_t currentBank = 0;  // the bank the VBE window shows, kept for the row writer
};

// currentBank at the start of a decode: the window may show any bank, so the first row
// places it.
constexpr uint16_t kBankUnknown = 0xFFFF;

// The reader's record in the viewer's state: the work area and the file being decoded.
struct GifReaderState {
    GifWorkArea work;
    pc::BlockFile file;
};

GifWorkArea& GifWork();

// Decodes the file of the current directory into the current video mode. The buffer is read
// into in whole blocks of its size; the file is closed before the result is returned.
GifResult DecodeGif(std::string_view fileName, std::span<uint8_t, kGifFileBufferBytes> fileBuffer);

// The answer to a broken picture: closes the decoder's file if it is still open, sets text
// mode 3 and writes "Error while reading GIF file". It returns; the caller waits for a key.
void GifReadFailure();
constexpr char kGifReadFailureMessage[] = "Error while reading GIF file";

}  // namespace viewer
