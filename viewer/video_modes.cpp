#include "viewer/video_modes.h"
#include "viewer/viewer_state.h"

#include <algorithm>

#include "platform/ports.h"
#include "viewer/gif_reader.h"

namespace viewer {

namespace {

VideoModeState& videoModes = viewerState.videoModes;

constexpr uint8_t kTextModel = 0, kPlanarModel = 3, kPackedModel = 4;

struct StandardMode {
    uint16_t mode, xResolution, yResolution;
    uint8_t bitsPerPixel, memoryModel;
    uint16_t bytesPerScanLine, segment;
};
// In the planar rows bytesPerScanLine counts a single plane, eight pixels to the byte: 640 / 8 =
// 80. In mode 13h a pixel is a whole byte, hence 320.
constexpr StandardMode kStandardModes[] = {
    {0x01, 80, 25, 4, kTextModel, 160, 0xB800},     {0x02, 80, 25, 4, kTextModel, 160, 0xB800},
    {0x03, 80, 25, 4, kTextModel, 160, 0xB800},     {0x07, 80, 25, 1, kTextModel, 160, 0xB000},
    {0x0D, 320, 200, 4, kPlanarModel, 40, 0xA000},  {0x0E, 640, 200, 4, kPlanarModel, 80, 0xA000},
    {0x10, 640, 350, 4, kPlanarModel, 80, 0xA000},  {0x12, 640, 480, 4, kPlanarModel, 80, 0xA000},
    {0x13, 320, 200, 8, kPackedModel, 320, 0xA000},
};

constexpr uint16_t kSequencerIndex = 0x3C4, kSequencerData = 0x3C5;
constexpr uint8_t kMapMaskRegister = 2;
constexpr uint16_t kVbeOk = 0x004F;

// Both windows are moved together, so a banked write never needs to know which one it hits.
void MoveWindow(uint16_t bank) {
    VideoModeState& s = videoModes;
    if (!s.bankedMode) return;
    GifWork().currentBank = bank;
    // The window moves in units of the card's granularity: bank 3 at 4 KB is position 3 * 64 / 4 =
    // 48. A granularity of 0 is taken as 64, which also avoids dividing by zero.
    uint16_t granularityKb = s.modeInfo.winGranularityKb ? s.modeInfo.winGranularityKb : 64;
    auto position = static_cast<uint16_t>(bank * 64u / granularityKb);
    // Without an entry point in the mode record, the interrupt does the same.
    for (uint8_t window : {0, 1}) {
        if (s.modeInfo.winFuncPtr) pc::CallWindowFunction(s.modeInfo.winFuncPtr, window, position);
        else pc::VbeSetWindow(window, position);
    }
}

void SelectPlanes(uint8_t mask) {
    pc::OutPort(kSequencerIndex, kMapMaskRegister);
    pc::OutPort(kSequencerData, mask);
}

// A 16-colour mode shows 4 bits per pixel through the attribute registers, which the mode
// set points at DAC entries 0 to 15. The row's indices are split into the four bit planes,
// one plane at a time through the map mask.
void PutPlanarRow(uint16_t y, const uint8_t* row, uint16_t count) {
    const VideoModeState& s = videoModes;
    constexpr size_t kMaxBytes = 128;
    // Rounded up to whole bytes: 20 pixels need 3, and the last 4 bits of the third stay colour 0.
    // The cap of 128 bytes ends a row at 1024 pixels.
    size_t bytes = std::min<size_t>((count + 7u) / 8u, kMaxBytes);
    uint32_t offset = uint32_t{y} * s.modeInfo.bytesPerScanLine;
    // Planar rows are written without moving the window, so a row that would run past the segment
    // is dropped.
    if (offset + bytes > 65536) return;
    uint8_t planes[4][kMaxBytes] = {};
    for (size_t x = 0; x < bytes * 8 && x < count; ++x) {
        uint8_t colour = s.planarColour[row[x]];
        // The leftmost pixel is the highest bit: x = 10 goes to byte 1, mask 0x20.
        auto bit = static_cast<uint8_t>(0x80 >> (x & 7));
        for (int p = 0; p < 4; ++p)
            if (colour & (1 << p)) planes[p][x >> 3] |= bit;
    }
    for (int p = 0; p < 4; ++p) {
        SelectPlanes(static_cast<uint8_t>(1 << p));
        pc::MoveToMemory(s.modeInfo.winASegment, static_cast<uint16_t>(offset), planes[p], bytes);
    }
    // All four planes are enabled again, so that later writes are not confined to the last one.
    SelectPlanes(0x0F);
}

using Colour = std::array<uint8_t, 3>;

// The squared distance is enough, since the results are only compared with each other.
int Distance(const Colour& a, const Colour& b) {
    int d = 0;
    for (int c = 0; c < 3; ++c) d += (a[c] - b[c]) * (a[c] - b[c]);
    return d;
}

// The 16 colours a planar mode shows for a palette: a table of up to 16 entries as it
// stands, a larger one cut down by median cut over its distinct colours. DAC entries 0 to 15
// get them; every index is then drawn with the nearest of them.
void ChoosePlanarColours(uint16_t entries) {
    VideoModeState& s = videoModes;
    const auto& palette = GifWork().paletteBuffer;
    auto entry = [&](int i) { return Colour{palette[i * 3], palette[i * 3 + 1], palette[i * 3 + 2]}; };
    std::array<Colour, 16> chosen{};
    if (entries <= 16) {
        for (int i = 0; i < 16; ++i) chosen[i] = entry(i);
    } else {
        std::array<Colour, 256> colours{};
        int distinct = 0;
        for (int i = 0; i < entries; ++i) {
            Colour c = entry(i);
            // Each colour enters once, however many palette entries repeat it, so repeats have no
            // weight in the cut.
            if (std::find(colours.begin(), colours.begin() + distinct, c) == colours.begin() + distinct)
                colours[distinct++] = c;
        }
        // A half-open range of colours; the boxes together cover all distinct ones without
        // overlap.
        struct Box {
            int begin = 0, end = 0;
        };
        std::array<Box, 16> boxes{};
        boxes[0] = {0, distinct};
        int boxCount = 1;
        // Returns the largest spread of a box over the three channels and sets channel to the one
        // that has it; the box must not be empty.
        auto widest = [&](const Box& b, int& channel) {
            int best = -1;
            for (int c = 0; c < 3; ++c) {
                auto byChannel = [c](const Colour& x, const Colour& y) { return x[c] < y[c]; };
                auto [lo, hi] = std::minmax_element(colours.begin() + b.begin, colours.begin() + b.end, byChannel);
                int extent = (*hi)[c] - (*lo)[c];
                if (extent > best) best = extent, channel = c;
            }
            return best;
        };
        while (boxCount < 16) {
            int pick = -1, pickChannel = 0, pickExtent = 0;
            for (int i = 0; i < boxCount; ++i) {
                if (boxes[i].end - boxes[i].begin < 2) continue;
                int channel = 0, extent = widest(boxes[i], channel);
                if (extent > pickExtent) pick = i, pickChannel = channel, pickExtent = extent;
            }
            // No box can be split any more: each holds one colour, so there were fewer than 16
            // distinct ones.
            if (pick < 0) break;
            Box& b = boxes[pick];
            auto byChannel = [pickChannel](const Colour& x, const Colour& y) {
                return x[pickChannel] < y[pickChannel];
            };
            // Only this box's own range is sorted, so the other boxes keep their colours.
            std::sort(colours.begin() + b.begin, colours.begin() + b.end, byChannel);
            int middle = (b.begin + b.end) / 2;
            // The upper half is stored before b.end shrinks, because it needs the old end. A box 0
            // to 5 becomes 0 to 2 and 2 to 5; with two colours or more neither half is empty.
            boxes[boxCount++] = {middle, b.end};
            b.end = middle;
        }
        for (int i = 0; i < boxCount; ++i) {
            int sum[3] = {}, n = boxes[i].end - boxes[i].begin;
            for (int k = boxes[i].begin; k < boxes[i].end; ++k)
                for (int c = 0; c < 3; ++c) sum[c] += colours[k][c];
            // The mean is rounded to nearest: 10 and 13 give (23 + 1) / 2 = 12.
            for (int c = 0; c < 3; ++c) chosen[i][c] = static_cast<uint8_t>(n ? (sum[c] + n / 2) / n : 0);
        }
        // Spare slots repeat the first colour, and on a tie the search below keeps the lower slot.
        for (int i = boxCount; i < 16; ++i) chosen[i] = chosen[0];
    }
    uint8_t rgb[48];
    for (int i = 0; i < 16; ++i)
        for (int c = 0; c < 3; ++c) rgb[i * 3 + c] = chosen[i][c];
    pc::BiosSetDacBlock(0, 16, rgb);
    for (int i = 0; i < 256; ++i) {
        // A small table keeps its own numbering, even where two entries have the same colour.
        if (entries <= 16 && i < 16) {
            s.planarColour[i] = static_cast<uint8_t>(i);
            continue;
        }
        Colour c = entry(i);
        int best = 0;
        for (int k = 1; k < 16; ++k)
            if (Distance(c, chosen[k]) < Distance(c, chosen[best])) best = k;
        s.planarColour[i] = static_cast<uint8_t>(best);
    }
}

}  // namespace

VideoModeState& VideoModes() { return videoModes; }

bool VesaPresent() {
    uint16_t mode = 0;
    // A low byte of 4Fh is the VBE sign that the function is supported; the status in the high
    // byte is not looked at.
    return (pc::VbeGetCurrentMode(mode) & 0xFF) == 0x4F;
}

bool SetVideoMode(uint16_t mode) {
    VideoModeState& s = videoModes;
    pc::VbeModeInfo& info = s.modeInfo;
    s.bankedMode = 1;
    if (mode >= 0x14) {
        if (pc::VbeSetMode(mode) != kVbeOk) return false;
        // Without its record the mode cannot be drawn on: give it back for the text screen,
        // where the caller's message can be read.
        if (pc::VbeGetModeInfo(mode, info) != kVbeOk) {
            // This goes only one level deep, as mode 3 takes the BIOS path below.
            SetVideoMode(3);
            return false;
        }
        GifWork().currentBank = 0;
        return true;
    }
    pc::BiosSetMode(static_cast<uint8_t>(mode));
    info.winGranularityKb = 64;
    s.bankedMode = 0;
    info.winASegment = 0xA000;
    GifWork().currentBank = 0;
    const StandardMode* known = nullptr;
    for (const StandardMode& m : kStandardModes)
        if (m.mode == mode) known = &m;
    // A mode outside the table has been set all the same, but the record keeps the resolution it
    // had before.
    if (!known) return false;
    info.xResolution = known->xResolution;
    info.yResolution = known->yResolution;
    info.bitsPerPixel = known->bitsPerPixel;
    info.memoryModel = known->memoryModel;
    info.bytesPerScanLine = known->bytesPerScanLine;
    info.winASegment = known->segment;
    if (known->memoryModel == kPlanarModel) {
        // Colour i must use DAC entry i, because ChoosePlanarColours loads its colours into
        // entries 0 to 15.
        for (uint8_t i = 0; i < 16; ++i) pc::BiosSetPaletteRegister(i, i);
        for (int i = 0; i < 256; ++i) s.planarColour[i] = static_cast<uint8_t>(i & 15);
    }
    return true;
}

void PutRow(uint16_t y, const uint8_t* row, uint16_t width) {
    const pc::VbeModeInfo& info = videoModes.modeInfo;
    if (y >= info.yResolution) return;
    const uint16_t xResolution = info.xResolution;  // by value: the record is packed
    uint16_t count = std::min(width, xResolution);
    if (info.memoryModel == kPlanarModel) {
        if (count > 0) PutPlanarRow(y, row, count);
        return;
    }
    uint32_t address = uint32_t{y} * info.bytesPerScanLine;
    auto bank = static_cast<uint16_t>(address >> 16);
    auto offset = static_cast<uint16_t>(address & 0xFFFF);
    if (bank != GifWork().currentBank) MoveWindow(bank);
    if (count == 0) return;
    // A row that ends within the window, up to its last byte, goes in one copy; only a row
    // that goes on in the next bank is written a byte at a time.
    if (uint32_t{offset} + count <= 65536) {
        pc::MoveToMemory(info.winASegment, offset, row, count);
        return;
    }
    for (uint16_t i = 0; i < count; ++i) {
        pc::PokeByte(info.winASegment, offset, row[i]);
        if (++offset == 0) MoveWindow(static_cast<uint16_t>(GifWork().currentBank + 1));
    }
}

void LoadPalette(uint16_t entries) {
    if (entries == 0) return;
    entries = std::min<uint16_t>(entries, 256);
    auto& palette = GifWork().paletteBuffer;
    // 255 becomes 63. The buffer itself changes, so a second call without refilling it would
    // darken the colours again.
    for (size_t i = 0; i < size_t{entries} * 3; ++i) palette[i] = static_cast<uint8_t>(palette[i] >> 2);
    pc::BiosSetDacBlock(0, 256, palette.data());
    // This comes after the full load, which would otherwise overwrite the 16 chosen DAC entries.
    if (videoModes.modeInfo.memoryModel == kPlanarModel) ChoosePlanarColours(entries);
}

void SetBorderColour(uint8_t colour) { pc::BiosSetOverscan(colour); }

}  // namespace viewer
