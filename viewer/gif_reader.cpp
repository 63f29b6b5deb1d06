#include "viewer/gif_reader.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <type_traits>

#include "platform/console.h"
#include "platform/dos.h"
#include "viewer/video_modes.h"
#include "viewer/viewer_state.h"

namespace viewer {

namespace {

static_assert(std::is_trivially_copyable_v<GifWorkArea>);
// A string head is stored as a 64-bit word whose lowest byte is the first index.
static_assert(std::endian::native == std::endian::little);

// The reader's record lives in the viewer's one state; these name its two parts.
GifWorkArea& workArea = viewerState.gifReader.work;
pc::BlockFile& gifFile = viewerState.gifReader.file;

constexpr int kEndMarker = -1;
constexpr uint8_t kPassStep[4] = {8, 8, 4, 2};
constexpr uint8_t kPassStart[4] = {0, 4, 2, 1};
constexpr uint32_t kRowLimit = 0x10000;  // rows from here on can never reach the screen

// Thrown where the image data breaks; DecodeGif turns it into kGifBrokenData.
struct BrokenData {};

void CloseGifFile() {
    if (!workArea.fileOpen) return;
    workArea.fileOpen = false;
    pc::TryClose(gifFile);  // a failing close changes nothing for the reader
}

// Reads the next block of the file into the caller's buffer; the end of the file or a failed
// read makes every later byte the end marker.
bool Refill() {
    GifWorkArea& w = workArea;
    if (w.fileEnded) return false;
    size_t actual = 0;
    if (pc::TryBlockRead(gifFile, w.fileBuffer, kGifFileBufferBytes, actual) != 0 || actual == 0) {
        w.fileEnded = true;
        w.bufferFill = w.bufferLeft = 0;
        return false;
    }
    w.bufferFill = w.bufferLeft = actual;
    return true;
}

int ReadGifByte() {
    GifWorkArea& w = workArea;
    if (w.bufferLeft == 0 && !Refill()) return kEndMarker;
    return w.fileBuffer[w.bufferFill - w.bufferLeft--];
}

// A byte of a descriptor or a colour table: the end of the file there leaves nothing to
// decode from.
uint8_t ReadNeededByte() {
    int b = ReadGifByte();
    if (b == kEndMarker) throw BrokenData{};
    return static_cast<uint8_t>(b);
}

uint16_t ReadGifWord() {
    uint8_t low = ReadNeededByte();
    return static_cast<uint16_t>(low | ReadNeededByte() << 8);
}

void ReadColourTable(uint16_t entries) {
    GifWorkArea& w = workArea;
    for (size_t i = 0; i < size_t{entries} * 3; ++i) w.paletteBuffer[i] = ReadNeededByte();
}

void SkipBytes(size_t count) {
    GifWorkArea& w = workArea;
    while (count > 0) {
        if (w.bufferLeft == 0 && !Refill()) return;
        size_t take = std::min(count, w.bufferLeft);
        w.bufferLeft -= take;
        count -= take;
    }
}

// Skips sub-blocks up to and including the zero-length terminator; the end of the file ends
// the skip.
void SkipSubBlocks() {
    for (;;) {
        int length = ReadGifByte();
        if (length <= 0) return;
        SkipBytes(static_cast<size_t>(length));
    }
}

void SkipImageData() {
    SkipBytes(workArea.blockLeft);
    workArea.blockLeft = 0;
    SkipSubBlocks();
}

// The next byte of the image data; sub-block boundaries are invisible to the code reader.
uint8_t NextDataByte() {
    GifWorkArea& w = workArea;
    if (w.blockLeft == 0) {
        int length = ReadGifByte();
        if (length <= 0) throw BrokenData{};  // the data ends before its end code
        w.blockLeft = static_cast<uint16_t>(length);
    }
    int b = ReadGifByte();
    if (b == kEndMarker) throw BrokenData{};
    --w.blockLeft;
    return static_cast<uint8_t>(b);
}

// The counters the decoding of one image touches for every code. They are kept in a local
// of DecodeImage rather than in the work area, so that they can stay in registers: the
// pixel stores could otherwise alias any byte of the work area. The work area gets them back
// when the image ends. For the same reason the local's address is never handed to a function
// that is not inlined (those below take and give values), or it would live in memory.
struct LzwRun {
    uint64_t bitBuffer = 0;
    uint32_t bitCount = 0;
    uint32_t codeSize = 0, codeMask = 0, nextCode = 0;  // codes wider than codeSize begin at codeMask + 1
    uint32_t oldCode = 0;
    uint32_t rowFill = 0;
    // For the whole image: its width, and the row fill up to which a string can go straight into
    // the row buffer (the width or the buffer's size, whichever is less).
    uint32_t rowWidth = 0, straightLimit = 0;
    // The data bytes from next up to end, taken from the work area's counts in advance: they
    // lie in one sub-block and in the buffer, so they need no checks.
    const uint8_t* next = nullptr;
    const uint8_t* end = nullptr;
};

struct DataRun {
    const uint8_t* next;
    uint32_t left;
};

// Takes the bytes that are both in the current sub-block and in the buffer.
DataRun ReserveRun() {
    GifWorkArea& w = workArea;
    auto left = static_cast<uint32_t>(std::min<size_t>(w.blockLeft, w.bufferLeft));
    DataRun run{w.fileBuffer + (w.bufferFill - w.bufferLeft), left};
    w.blockLeft = static_cast<uint16_t>(w.blockLeft - left);
    w.bufferLeft -= left;
    return run;
}

[[gnu::always_inline]] inline void TakeRun(LzwRun& r) {
    DataRun run = ReserveRun();
    r.next = run.next;
    r.end = run.next + run.left;
}

// Gives the bytes of the run not read back to the work area's counts.
void ReturnRun(uint32_t left) {
    GifWorkArea& w = workArea;
    w.blockLeft = static_cast<uint16_t>(w.blockLeft + left);
    w.bufferLeft += left;
}

// Codes come low bit first. With 8 bytes or more left in the run, one 8-byte load tops the
// bit buffer up with as many whole bytes as it holds; nearer the run's end bytes come one at a
// time as the code needs them, so the reader leaves a sub-block only for a code that goes on
// in the next one, and never reads past the end code into the next block. The load's bits
// above the whole bytes taken are the low bits of the run's next byte, always within the run;
// the next load or byte puts the same bits in the same place, so they are left there.
[[gnu::always_inline]] inline uint32_t ReadCode(LzwRun& r, uint32_t width) {
    if (r.bitCount < width) {
        if (r.end - r.next >= 8) [[likely]] {
            uint64_t word;
            std::memcpy(&word, r.next, 8);
            uint32_t take = (63 - r.bitCount) / 8;  // 6 or 7 bytes: the buffer had fewer than 12 bits
            r.bitBuffer |= word << r.bitCount;
            r.bitCount += 8 * take;
            r.next += take;
        } else {
            do {
                uint8_t b;
                if (r.next < r.end) {
                    b = *r.next++;
                } else {
                    b = NextDataByte();
                    TakeRun(r);
                }
                r.bitBuffer |= uint64_t{b} << r.bitCount;
                r.bitCount += 8;
            } while (r.bitCount < width);
        }
    }
    auto code = static_cast<uint32_t>(r.bitBuffer) & r.codeMask;
    r.bitBuffer >>= width;
    r.bitCount -= width;
    return code;
}

// After the end code: the whole bytes still in the bit buffer go back to the run. A byte
// taken alone always went into the code that needed it, so whole spare bytes can only be the
// last ones of the latest 8-byte load, which lie just behind the run's next byte.
[[gnu::always_inline]] inline void ReturnSpareBytes(LzwRun& r) {
    uint32_t spare = r.bitCount / 8;
    r.next -= spare;
    r.bitCount -= 8 * spare;
    r.bitBuffer &= (uint64_t{1} << r.bitCount) - 1;
}

// The roots: one index each. They never change while the image is decoded.
void SetRootCodes(uint32_t clearCode) {
    GifWorkArea& w = workArea;
    for (uint32_t c = 0; c < clearCode; ++c) {
        auto index = static_cast<uint8_t>(c);
        w.codes[c] = GifCode{uint64_t{index} << 56, 0, 1, index};
    }
}

// An empty table: every entry from the clear code + 2 on counts as undefined, whatever it held
// before. The first code after it has no string before it, yet defines an entry like every
// other code: the end code's, from the clear code's, which nothing ever reads as a string
// (the end code ends the image before its entry is looked at). So nextCode starts at the end
// code and the loop needs no test for a first code.
[[gnu::always_inline]] inline void ResetCodeTable(LzwRun& r) {
    GifWorkArea& w = workArea;
    r.nextCode = w.endCode;
    r.codeMask = 2u * w.clearCode - 1;
    r.oldCode = w.clearCode;
}

// Defines the next entry as the string of prefix followed by the index last. A full table
// stays as it is: later codes are read against it unchanged.
[[gnu::always_inline]] inline void AddCode(LzwRun& r, GifCode* table, uint32_t prefix, uint8_t last) {
    uint32_t e = r.nextCode;
    if (e >= kGifCodeTableSize) return;
    const GifCode& p = table[prefix];
    GifCode& entry = table[e];
    entry.tail = p.tail >> 8 | uint64_t{last} << 56;
    entry.back = p.length % 8 == 0 ? static_cast<uint16_t>(prefix) : p.back;
    entry.length = static_cast<uint16_t>(p.length + 1);
    entry.first = p.first;
    if (++r.nextCode > r.codeMask && r.codeSize < 12) [[unlikely]] {
        ++r.codeSize;
        r.codeMask = 2 * r.codeMask + 1;
    }
}

// Writes the string of a code at out, 8 indices to a store: a string of up to 8 as one word,
// a longer one from its end, each entry's last 8 indices going where they end. The stores
// stay within the string, except a short string's, which may write up to 7 bytes past it.
inline void WriteString(const GifCode* table, uint32_t code, uint8_t* out) {
    const GifCode* c = &table[code];
    uint32_t length = c->length;
    if (length <= 8) {
        uint64_t word = c->tail >> (64 - 8 * length);
        std::memcpy(out, &word, 8);
        return;
    }
    // The lengths met are the string's own, then multiples of 8 down to 8.
    for (;;) {
        std::memcpy(out + length - 8, &c->tail, 8);
        if (length <= 8) return;
        c = &table[c->back & (kGifCodeTableSize - 1)];
        length = c->length;
    }
}

// The row after the one just drawn, in the order of the passes for an interlaced image.
void ChooseNextRow() {
    GifWorkArea& w = workArea;
    if (!w.interlaced) {
        if (w.rowY < kRowLimit) ++w.rowY;
        return;
    }
    if (w.rowY < kRowLimit) w.rowY += kPassStep[w.pass];
    while (w.rowY >= w.imageHeight && w.pass < 3) {
        ++w.pass;
        w.rowY = kPassStart[w.pass];
    }
}

// Where the next pixel goes in the row.
struct RowPlace {
    uint32_t rowFill, pixelsLeft;
};

// The row is complete: draw it and choose the next one; the next pixel starts it. Rows past
// the last pass of an interlaced image are dropped, so its excess data cannot paint over the
// picture.
[[nodiscard]] RowPlace FinishRow() {
    GifWorkArea& w = workArea;
    bool beyondImage = w.interlaced && w.rowY >= w.imageHeight;
    if (!beyondImage && w.rowY < kRowLimit)
        PutRow(static_cast<uint16_t>(w.rowY), w.rowBuffer.data(),
               static_cast<uint16_t>(std::min<size_t>(w.imageWidth, kGifRowBufferBytes)));
    ChooseNextRow();
    return {0, w.imageWidth};
}

// Places pixels into the row; pixels right of the row buffer are counted but not kept (no
// screen is that wide).
[[nodiscard]] RowPlace PutPixel(RowPlace at, const uint8_t* pixels, size_t count) {
    GifWorkArea& w = workArea;
    while (count > 0) {
        size_t take = std::min<size_t>(count, at.pixelsLeft);
        if (at.rowFill < kGifRowBufferBytes) {
            size_t kept = std::min(take, kGifRowBufferBytes - at.rowFill);
            std::memcpy(&w.rowBuffer[at.rowFill], pixels, kept);
        }
        at.rowFill += static_cast<uint32_t>(take);
        at.pixelsLeft -= static_cast<uint32_t>(take);
        pixels += take;
        count -= take;
        if (at.pixelsLeft == 0) at = FinishRow();
    }
    return at;
}

// The string of a code into the row. It goes straight into the row buffer when it ends within
// the row and the buffer, else through the string buffer, a piece to each row it reaches. A
// string of up to 8 indices is written from the copy of its entry the caller holds. An image
// of no width has no room for any string, so it is tested for only on the slow way.
[[gnu::always_inline]] inline void EmitString(LzwRun& r, const GifCode* table, uint32_t code, const GifCode& entry) {
    GifWorkArea& w = workArea;
    uint32_t length = entry.length;
    uint32_t end = r.rowFill + length;
    if (end <= r.straightLimit) [[likely]] {
        uint8_t* out = &w.rowBuffer[r.rowFill];
        if (length <= 8) {
            uint64_t word = entry.tail >> (64 - 8 * length);
            std::memcpy(out, &word, 8);
        } else {
            WriteString(table, code, out);
        }
        r.rowFill = end;
        if (end == r.rowWidth) [[unlikely]] r.rowFill = FinishRow().rowFill;
        return;
    }
    if (r.rowWidth == 0) return;  // an image of no width is decoded but not drawn
    WriteString(table, code, w.stringBuffer.data());
    r.rowFill = PutPixel({r.rowFill, r.rowWidth - r.rowFill}, w.stringBuffer.data(), length).rowFill;
}

void DecodeImage(int minCodeSize) {
    GifWorkArea& w = workArea;
    // Outside 2 to 11 the codes would not fit the 12-bit table.
    if (minCodeSize < 2 || minCodeSize > 11) throw BrokenData{};
    w.clearCode = static_cast<uint16_t>(1u << minCodeSize);
    w.endCode = static_cast<uint16_t>(w.clearCode + 1);
    w.imageDone = false;
    w.pass = 0;
    w.rowY = 0;
    LzwRun r;
    r.codeSize = minCodeSize + 1u;
    SetRootCodes(w.clearCode);
    ResetCodeTable(r);
    r.rowWidth = w.imageWidth;
    r.straightLimit = static_cast<uint32_t>(std::min<size_t>(w.imageWidth, kGifRowBufferBytes));
    r.rowFill = 0;
    const uint32_t clearCode = w.clearCode, endCode = w.endCode;
    GifCode* const table = w.codes.data();
    TakeRun(r);
    for (;;) {
        uint32_t code = ReadCode(r, r.codeSize);
        if (code - clearCode < 2) [[unlikely]] {  // the clear code or the end code
            if (code == endCode) break;
            ResetCodeTable(r);
            r.codeSize = minCodeSize + 1u;
            continue;
        }
        // The code's entry is copied before the next one is defined, so that its fields
        // are loaded once.
        GifCode entry;
        if (code < r.nextCode) [[likely]] {
            entry = table[code];
            AddCode(r, table, r.oldCode, entry.first);
        } else {
            // Only the entry about to be defined may come undefined, and only after another
            // code (after a clear code that entry is the end code's): its string is the
            // previous one followed by its own first index.
            if (code != r.nextCode) throw BrokenData{};
            AddCode(r, table, r.oldCode, table[r.oldCode].first);
            entry = table[code];
        }
        EmitString(r, table, code, entry);
        r.oldCode = code;
    }
    ReturnSpareBytes(r);
    ReturnRun(static_cast<uint32_t>(r.end - r.next));
    w.bitBuffer = static_cast<uint32_t>(r.bitBuffer);
    w.bitCount = static_cast<uint16_t>(r.bitCount);
    w.codeSize = static_cast<uint16_t>(r.codeSize);
    w.nextCode = static_cast<uint16_t>(r.nextCode);
    w.codeLimit = static_cast<uint16_t>(r.codeMask + 1);
    w.oldCode = static_cast<int32_t>(r.oldCode);
    w.rowFill = static_cast<uint16_t>(r.rowFill);
    w.pixelsLeft = static_cast<uint16_t>(r.rowWidth - r.rowFill);
    SkipImageData();
    w.imageDone = true;
}

void ReadImage() {
    GifWorkArea& w = workArea;
    ReadGifWord();  // left and top: every image is drawn from the top-left corner
    ReadGifWord();
    uint16_t width = ReadGifWord();
    uint16_t height = ReadGifWord();
    uint8_t flags = ReadNeededByte();
    w.imageWidth = width;
    w.imageHeight = height;
    w.interlaced = flags & 0x40;
    if (flags & 0x80) {
        auto entries = static_cast<uint16_t>(2u << (flags & 7));
        ReadColourTable(entries);
        LoadPalette(entries);
    }
    SetBorderColour(w.backgroundIndex);
    w.blockLeft = 0;
    int minCodeSize = ReadNeededByte();
    DecodeImage(minCodeSize);
}

GifResult ReadFile() {
    GifWorkArea& w = workArea;
    if (ReadGifByte() != 'G') return kGifNotGif;
    SkipBytes(5);  // the rest of the signature and the version are not examined
    for (int i = 0; i < 4; ++i) ReadGifByte();  // logical screen size: the caller's concern
    int flags = ReadGifByte();
    int background = ReadGifByte();
    if (ReadGifByte() != 0) return kGifBadBlock;
    w.backgroundIndex = static_cast<uint8_t>(background);
    if (flags & 0x80) {
        auto entries = static_cast<uint16_t>(2u << (flags & 7));
        ReadColourTable(entries);
        LoadPalette(entries);
    }
    for (;;) {
        switch (ReadGifByte()) {
            case kEndMarker:
            case ';': return kGifOk;
            case ',': ReadImage(); break;
            case '!':
                ReadGifByte();  // the label: every kind of extension is skipped
                SkipSubBlocks();
                break;
            default: return kGifBadBlock;
        }
    }
}

}  // namespace

GifWorkArea& GifWork() { return workArea; }

GifResult DecodeGif(std::string_view fileName, std::span<uint8_t, kGifFileBufferBytes> fileBuffer) {
    GifWorkArea& w = workArea;
    std::memset(static_cast<void*>(&w), 0, sizeof w);
    w.currentBank = kBankUnknown;
    w.fileBuffer = fileBuffer.data();
    if (pc::TryReset(gifFile, fileName) != 0) return kGifOpenFailed;
    w.fileOpen = true;
    size_t actual = 0;
    if (pc::TryBlockRead(gifFile, w.fileBuffer, kGifFileBufferBytes, actual) != 0) {
        CloseGifFile();
        return kGifOpenFailed;
    }
    w.bufferFill = w.bufferLeft = actual;
    // The file is closed on every way out, an end of the program included.
    struct CloseOnExit {
        ~CloseOnExit() { CloseGifFile(); }
    } closeOnExit;
    try {
        return ReadFile();
    } catch (const BrokenData&) {
        return kGifBrokenData;
    }
}

void GifReadFailure() {
    CloseGifFile();
    SetVideoMode(3);
    pc::WriteLine(kGifReadFailureMessage);
}

}  // namespace viewer
