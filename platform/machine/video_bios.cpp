// The video BIOS: standard modes, the VBE modes 101h/103h/105h with their 64 KiB bank
// window, cursor shape, overscan, attribute palette and DAC block loads, and the memory map.
#include <cstring>
#include <string>

#include "platform/machine/machine.h"
#include "platform/video.h"

namespace pc::machine {

namespace {

// In the planar modes bytesPerLine counts one plane's bytes, eight pixels to a byte (640 / 8 =
// 80). In 13h and the VBE modes a pixel is a byte, so it equals the width.
struct ModeGeometry {
    uint16_t mode, width, height, bytesPerLine;
};
// Each mode IsVbeMode accepts needs a row here, because VbeSetMode uses the row it looks up
// without a null test.
constexpr ModeGeometry kGraphicsModes[] = {
    {0x0D, 320, 200, 40},   {0x0E, 640, 200, 80},   {0x10, 640, 350, 80},
    {0x12, 640, 480, 80},   {0x13, 320, 200, 320},  {0x101, 640, 480, 640},
    {0x103, 800, 600, 800}, {0x105, 1024, 768, 1024},
};

const ModeGeometry* FindGraphicsMode(uint16_t mode) {
    for (const auto& g : kGraphicsModes)
        if (g.mode == mode) return &g;
    return nullptr;
}

bool IsVbeMode(uint16_t mode) { return mode == 0x101 || mode == 0x103 || mode == 0x105; }

// At least two digits, more when needed: 3 gives "03", 101h gives "101".
std::string Hex(unsigned v) {
    char text[8];
    std::snprintf(text, sizeof text, "%02X", v);
    return text;
}

// The 64 colours of the EGA-compatible palette: bits 0-2 the two-thirds primaries (blue,
// green, red), bits 3-5 the one-third ones.
void EgaColour(int i, uint8_t out[3]) {
    // Colour 20 is 010100b: bit 2 gives red 42 and bit 4 gives green 21, so it comes out as 42,
    // 21, 0, a brown. Both bits of a primary add up to 63, the top of the DAC's six-bit range.
    out[0] = static_cast<uint8_t>(((i >> 2) & 1) * 42 + ((i >> 5) & 1) * 21);
    out[1] = static_cast<uint8_t>(((i >> 1) & 1) * 42 + ((i >> 4) & 1) * 21);
    out[2] = static_cast<uint8_t>((i & 1) * 42 + ((i >> 3) & 1) * 21);
}

}  // namespace

bool IsTextMode(uint16_t mode) { return mode <= 3 || mode == 7; }

// Builds the whole table locally, then stores it over all 256 DAC entries. The table starts at
// zero, so in the 256-colour layout entries 248-255, which nothing fills, end up black.
void LoadDefaultPalette(Machine& m, uint16_t mode) {
    uint8_t rgb[768] = {};
    if (mode == 0x13 || IsVbeMode(mode)) {
        // The 256-colour default: the 16 text colours, a grey ramp, then hues at three
        // intensities and three saturations.
        static const uint8_t kGrey[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
        static const int kText[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
        for (int i = 0; i < 16; ++i) EgaColour(kText[i], &rgb[i * 3]);
        for (int i = 0; i < 16; ++i) rgb[(16 + i) * 3] = rgb[(16 + i) * 3 + 1] = rgb[(16 + i) * 3 + 2] = kGrey[i];
        // One row per saturation, lowest level to highest. The low end rises from 0 to 45 while
        // the top stays at 63, so the hues get paler from row to row.
        static const uint8_t kLevels[3][5] = {{0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63}};
        int index = 32;
        for (int intensity = 0; intensity < 3; ++intensity) {
            for (int sat = 0; sat < 3; ++sat) {
                const uint8_t* lv = kLevels[sat];
                uint8_t lo = lv[0], hi = lv[4];
                auto scale = [&](uint8_t v) {
                    static const int kScale[3] = {63, 28, 16};
                    // The product is taken as an int before the division, which rounds down: 47 at
                    // the middle intensity is 47 * 28 / 63 = 20.
                    return static_cast<uint8_t>(v * kScale[intensity] / 63);
                };
                // 24 hues: blue to red to green and back, through the five levels.
                uint8_t seq[24][3];
                // v climbs through levels 0-3 and d falls through levels 4-1. Each leg stops one
                // step short of the colour the next leg starts with, so no hue appears twice in
                // the circle.
                for (int k = 0; k < 4; ++k) {
                    uint8_t v = lv[k];
                    uint8_t d = lv[4 - k];
                    seq[k][0] = v, seq[k][1] = lo, seq[k][2] = hi;           // blue -> magenta
                    seq[4 + k][0] = hi, seq[4 + k][1] = lo, seq[4 + k][2] = d;  // -> red
                    seq[8 + k][0] = hi, seq[8 + k][1] = v, seq[8 + k][2] = lo;  // -> yellow
                    seq[12 + k][0] = d, seq[12 + k][1] = hi, seq[12 + k][2] = lo;  // -> green
                    seq[16 + k][0] = lo, seq[16 + k][1] = hi, seq[16 + k][2] = v;  // -> cyan
                    seq[20 + k][0] = lo, seq[20 + k][1] = d, seq[20 + k][2] = hi;  // -> blue
                }
                // Nine circles of 24 hues are 216 entries, which from 32 end exactly at 248.
                for (int h = 0; h < 24 && index < 248; ++h, ++index)
                    for (int c = 0; c < 3; ++c) rgb[index * 3 + c] = scale(seq[h][c]);
            }
        }
        // The registers map one to one here, since the 16 text colours already sit in DAC entries
        // 0-15.
        for (int i = 0; i < 16; ++i) Store(m.video.attrPalette[i], static_cast<uint8_t>(i));
    } else {
        // The 64 colours repeat four times over the 256 entries. The attribute registers then pick
        // the text colours out of them: colour 6 goes through register value 20 to the brown in
        // DAC entry 20.
        for (int i = 0; i < 256; ++i) EgaColour(i & 63, &rgb[i * 3]);
        static const uint8_t kAttr[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
        for (int i = 0; i < 16; ++i) Store(m.video.attrPalette[i], kAttr[i]);
    }
    for (int i = 0; i < 768; ++i) Store(m.dac.rgb[i], rgb[i]);
}

// Puts memory, geometry, cursor and palette into the mode's starting state. The console's
// attribute and window edge are left as they were. It does not call CatchUp itself; BiosSetMode
// and VbeSetMode do so first.
void SetMode(Machine& m, uint16_t mode) {
    VideoState& v = m.video;
    v.mode.store(mode);
    v.bank.store(0);
    // All four planes are enabled, so a planar PokeByte reaches each of them until the mask is
    // changed.
    Store(v.mapMask, 0x0F);
    v.blinkEnabled.store(true);
    if (IsTextMode(mode)) {
        for (size_t i = 0; i < kTextMemoryBytes; i += 2) {
            Store(v.text[i], ' ');
            Store(v.text[i + 1], 0x07);
        }
        v.width.store(720);
        v.height.store(400);
        v.bytesPerLine.store(160);
        v.cursorStart.store(0x06);
        v.cursorEnd.store(0x07);
    } else {
        for (auto& b : v.vram) Store(b, 0);
        const ModeGeometry* g = FindGraphicsMode(mode);
        // A mode that is neither text nor in the table, such as 4, gets 320x200 with 320 bytes a
        // line.
        v.width.store(g ? g->width : 320);
        v.height.store(g ? g->height : 200);
        v.bytesPerLine.store(g ? g->bytesPerLine : 320);
    }
    // VBE numbers do not fit the BIOS mode byte, so after a VBE mode PeekByte still reports the
    // last standard mode and its CRTC port.
    if (mode < 0x100) {
        v.biosModeByte = static_cast<uint8_t>(mode);
        v.crtcPort = mode == 7 ? 0x3B4 : 0x3D4;
    }
    m.console.column = 1;
    m.console.row = 1;
    LoadDefaultPalette(m, mode);
    MarkChanged(m);
    Log(m, "mode", Hex(mode));
}

}  // namespace pc::machine

namespace pc {

using namespace pc::machine;

void BiosSetMode(uint8_t mode) {
    Machine& m = TheMachine();
    CatchUp(m);
    // Bit 7 is dropped, so 93h sets mode 13h, and SetMode clears the memory either way.
    SetMode(m, static_cast<uint16_t>(mode & 0x7F));
}

void BiosGetCursorShape(uint8_t& start, uint8_t& end) {
    Machine& m = TheMachine();
    start = m.video.cursorStart.load();
    end = m.video.cursorEnd.load();
}

void BiosSetCursorShape(uint8_t start, uint8_t end) {
    Machine& m = TheMachine();
    CatchUp(m);
    m.video.cursorStart.store(start);
    m.video.cursorEnd.store(end);
    MarkChanged(m);
    Log(m, "cursor", Hex(start) + " " + Hex(end));
}

void BiosSetOverscan(uint8_t colour) {
    Machine& m = TheMachine();
    CatchUp(m);
    m.video.overscan.store(colour);
    MarkChanged(m);
    Log(m, "border", std::to_string(colour));
}

void BiosSetPaletteRegister(uint8_t reg, uint8_t value) {
    Machine& m = TheMachine();
    CatchUp(m);
    if (reg >= 16) return;
    Store(m.video.attrPalette[reg], value & 0x3F);
    MarkChanged(m);
}

// rgb must hold count * 3 bytes. Entries wrap past 255: first 250 with count 10 fills 250-255 and
// then 0-3.
void BiosSetDacBlock(uint16_t first, uint16_t count, const uint8_t* rgb) {
    Machine& m = TheMachine();
    CatchUp(m);
    // Port writes still waiting to be logged came earlier, so their line has to go out before this
    // block's.
    FlushDacLog(m);
    for (uint16_t i = 0; i < count; ++i) {
        size_t entry = (first + i) & 0xFF;
        for (int c = 0; c < 3; ++c) Store(m.dac.rgb[entry * 3 + c], rgb[i * 3 + c] & 0x3F);
    }
    MarkChanged(m);
    Log(m, "dac", std::to_string(count) + " " + std::to_string(first));
}

void BiosSetBlink(bool blink) {
    Machine& m = TheMachine();
    m.video.blinkEnabled.store(blink);
    MarkChanged(m);
    Log(m, "blink", blink ? "on" : "off");
}

uint16_t VbeGetCurrentMode(uint16_t& mode) {
    Machine& m = TheMachine();
    if (!m.config.hasVesa) return 0x4F03;  // no VBE: the call comes back unanswered
    mode = m.video.mode.load();
    return 0x004F;
}

uint16_t VbeSetMode(uint16_t mode) {
    Machine& m = TheMachine();
    CatchUp(m);
    if (!m.config.hasVesa) return 0x4F02;
    // The two top bits are request flags, not part of the number: 4101h sets 101h. The number is
    // stored without them, so VbeGetCurrentMode returns it bare.
    uint16_t number = mode & 0x3FFF;
    if (number < 0x100) {
        SetMode(m, number);
        return 0x004F;
    }
    if (!IsVbeMode(number)) return 0x014F;
    const ModeGeometry* g = FindGraphicsMode(number);
    // Mode 105h needs 1024 * 768 = 786432 bytes, exactly 768 KiB, so it is refused with 512 KiB
    // configured, while 103h with its 480000 bytes still fits.
    if (static_cast<uint32_t>(g->bytesPerLine) * g->height > m.config.videoMemoryKb * 1024u) return 0x014F;
    SetMode(m, number);
    return 0x004F;
}

uint16_t VbeGetModeInfo(uint16_t mode, VbeModeInfo& info) {
    Machine& m = TheMachine();
    if (!m.config.hasVesa) return 0x4F01;
    const ModeGeometry* g = FindGraphicsMode(mode & 0x3FFF);
    if (!g || !IsVbeMode(g->mode)) return 0x014F;
    // Fields not set below keep the structure's defaults. On the failure returns above, the
    // caller's info is left untouched.
    info = VbeModeInfo{};
    info.modeAttributes = 0x001B;  // supported, BIOS output, colour, graphics
    info.winAAttributes = 0x07;    // exists, readable, writable
    info.winBAttributes = 0x00;
    info.winGranularityKb = 64;
    info.winSizeKb = 64;
    info.winASegment = 0xA000;
    info.winBSegment = 0x0000;
    // The program hands this address back to CallWindowFunction, which ignores calls to other
    // addresses.
    info.winFuncPtr = kWindowFunctionAddress;
    info.bytesPerScanLine = g->bytesPerLine;
    info.xResolution = g->width;
    info.yResolution = g->height;
    info.xCharSize = 8;
    info.yCharSize = 16;
    info.numberOfPlanes = 1;
    info.bitsPerPixel = 8;
    info.numberOfBanks = 1;
    info.memoryModel = 4;
    info.numberOfImagePages = 0;
    return 0x004F;
}

namespace {
// Granularity is 64 KiB, so a position is a bank; both windows show the same memory.
bool MoveWindow(Machine& m, uint8_t window, uint16_t position) {
    if (window > 1 || !IsVbeMode(m.video.mode.load())) return false;
    // The widest position, 65535, times 65536 still fits in 32 unsigned bits, so the test cannot
    // wrap. A refused move leaves the bank as it was.
    if (static_cast<uint32_t>(position) * 65536u >= kVideoMemoryBytes) return false;
    m.video.bank.store(position);
    return true;
}
}  // namespace

// There is no status to return here, so a refused move goes unreported, unlike in VbeSetWindow.
void CallWindowFunction(uint32_t farAddress, uint8_t window, uint16_t position) {
    if (farAddress == kWindowFunctionAddress) MoveWindow(TheMachine(), window, position);
}

uint16_t VbeSetWindow(uint8_t window, uint16_t position) {
    Machine& m = TheMachine();
    if (!m.config.hasVesa) return 0x4F05;
    return MoveWindow(m, window, position) ? 0x004F : 0x014F;
}

namespace {

// Turns a real-mode address into a cell of emulated memory, or null where nothing is mapped. B000h
// and B800h reach the same text memory, and offsets past its end wrap round. plane counts only at
// A000h outside the VBE modes, where the planes lie 64 KiB apart.
Byte* Address(Machine& m, uint16_t segment, uint16_t offset, int plane = 0) {
    VideoState& v = m.video;
    if (segment == 0xB800 || segment == 0xB000) return &v.text[offset & (kTextMemoryBytes - 1)];
    if (segment == 0xA000) {
        uint16_t mode = v.mode.load();
        if (IsVbeMode(mode)) {
            // Bank 2 with offset 10h is byte 2 * 65536 + 16 = 131088.
            size_t at = static_cast<size_t>(v.bank.load()) * 65536 + offset;
            return at < kVideoMemoryBytes ? &v.vram[at] : nullptr;
        }
        return &v.vram[static_cast<size_t>(plane) * 65536 + offset];
    }
    return nullptr;
}

bool IsPlanar(uint16_t mode) { return mode == 0x0D || mode == 0x0E || mode == 0x10 || mode == 0x12; }

}  // namespace

uint8_t PeekByte(uint16_t segment, uint16_t offset) {
    Machine& m = TheMachine();
    if (segment == kBiosDataSegment) {
        switch (offset) {
            case kBiosVideoMode: return m.video.biosModeByte;
            // The port is served as two bytes, so PeekWord at kBiosCrtcPort puts 3D4h together
            // from D4h and 03h.
            case kBiosCrtcPort: return static_cast<uint8_t>(m.video.crtcPort & 0xFF);
            case kBiosCrtcPort + 1: return static_cast<uint8_t>(m.video.crtcPort >> 8);
            case 0x4A: return 80;
            case 0x84: return 24;
            default: return 0;
        }
    }
    // No plane is passed, so a read in a planar mode comes from plane 0.
    Byte* b = Address(m, segment, offset);
    return b ? Load(*b) : 0xFF;
}

uint16_t PeekWord(uint16_t segment, uint16_t offset) {
    // The second byte's offset wraps within the segment: a word at FFFFh takes its high byte from
    // offset 0.
    return static_cast<uint16_t>(PeekByte(segment, offset) |
                                 (PeekByte(segment, static_cast<uint16_t>(offset + 1)) << 8));
}

void PokeByte(uint16_t segment, uint16_t offset, uint8_t value) {
    Machine& m = TheMachine();
    EnterService(m);
    if (segment == 0xA000 && IsPlanar(m.video.mode.load())) {
        // A mask of 5 writes planes 0 and 2. Address is not null here, as the segment is A000h and
        // the mode is not a VBE one.
        for (int plane = 0; plane < 4; ++plane)
            if (Load(m.video.mapMask) & (1 << plane)) Store(*Address(m, segment, offset, plane), value);
        MarkChanged(m);
        return;
    }
    if (Byte* b = Address(m, segment, offset)) {
        Store(*b, value);
        MarkChanged(m);
    }
}

void PokeWord(uint16_t segment, uint16_t offset, uint16_t value) {
    PokeByte(segment, offset, static_cast<uint8_t>(value & 0xFF));
    PokeByte(segment, static_cast<uint16_t>(offset + 1), static_cast<uint8_t>(value >> 8));
}

void MoveToMemory(uint16_t segment, uint16_t offset, const uint8_t* src, size_t count) {
    Machine& m = TheMachine();
    EnterService(m);
    if (count == 0) return;
    // The copy stops at the segment's end instead of wrapping: 1000 bytes at offset 65000 become
    // 536.
    if (static_cast<size_t>(offset) + count > 65536) count = 65536 - offset;
    if (segment == 0xA000 && IsPlanar(m.video.mode.load())) {
        // Planar bytes go through PokeByte one by one, since each has to be spread over the planes
        // in the map mask.
        for (size_t i = 0; i < count; ++i) PokeByte(segment, static_cast<uint16_t>(offset + i), src[i]);
        return;
    }
    Byte* first = Address(m, segment, offset);
    if (!first) return;
    // Address checked only the first byte, so the length is cut to what is left of the memory
    // behind it. In text memory the block therefore ends there, where single pokes would wrap.
    size_t room = segment == 0xA000 ? kVideoMemoryBytes - static_cast<size_t>(first - m.video.vram.data())
                                    : kTextMemoryBytes - (offset & (kTextMemoryBytes - 1));
    CopyIntoVideoMemory(first, src, std::min(count, room));
    MarkChanged(m);
}

void MoveFromMemory(uint16_t segment, uint16_t offset, uint8_t* dst, size_t count) {
    // Reading through PeekByte gives a block the same rules as single reads: unmapped bytes come
    // back as FFh and the offset wraps at 64 KiB.
    for (size_t i = 0; i < count; ++i)
        dst[i] = PeekByte(segment, static_cast<uint16_t>(offset + i));
}

}  // namespace pc
