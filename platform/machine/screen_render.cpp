/*
 * Draws the text or graphics screen into 0xRRGGBB pixels and reports the rectangle that changed.
 * UpdatePicture starts the picture afresh when the mode or a size differs, then hands over to one
 * of two paths. The text path compares character cells with the memo; the graphics path works out
 * each row and compares it with the pixels already there. Picture and memo therefore belong
 * together from call to call. Colours come from the DAC, in text and planar modes by way of the
 * attribute palette.
 */
#include "platform/machine/screen_render.h"

#include <zlib.h>

#include <algorithm>

namespace pc::machine {

namespace {
constexpr const char* kFontPath = "/usr/share/consolefonts/default8x16.psf.gz";

// On failure the glyphs stay empty and error says why; DrawCell then paints cells without
// characters.
VgaFont LoadFont() {
    VgaFont font;
    gzFile in = gzopen(kFontPath, "rb");
    if (!in) {
        font.error = std::string("cannot read the VGA font ") + kFontPath + " (Debian package console-data)";
        return font;
    }
    uint8_t header[4] = {};
    std::vector<uint8_t> glyphs(256 * 16);
    // Wants the magic bytes 36h 04h, a height of 16 and all 4096 glyph bytes; a short or failed
    // gzread gives another count and so fails the test.
    bool ok = gzread(in, header, 4) == 4 && header[0] == 0x36 && header[1] == 0x04 &&
              header[3] == 16 &&
              gzread(in, glyphs.data(), static_cast<unsigned>(glyphs.size())) ==
                  static_cast<int>(glyphs.size());
    gzclose(in);
    if (!ok) {
        font.error = std::string("the VGA font ") + kFontPath + " is not an 8x16 PSF1 font";
        return font;
    }
    font.glyphs = std::move(glyphs);
    return font;
}
}  // namespace

const VgaFont& TheFont() {
    // Loaded once, at the first call; a failure is kept too, so the file is not tried again.
    static const VgaFont font = LoadFont();
    return font;
}

uint32_t DacColour(const Machine& m, int index) {
    auto c = [&](int k) {
        uint32_t v = Load(m.dac.rgb[static_cast<size_t>(index & 0xFF) * 3 + k]) & 0x3F;
        // Widens 6 bits to 8 by repeating the top two: 63 gives 252 | 3 = 255, and 0 stays 0.
        return (v << 2) | (v >> 4);
    };
    return (c(0) << 16) | (c(1) << 8) | c(2);
}

int AttributeDacIndex(const Machine& m, int colour) { return Load(m.video.attrPalette[colour & 15]); }

namespace {

// The smallest rectangle that holds both.
PixelRect Union(const PixelRect& a, const PixelRect& b) {
    // An empty rectangle must not count, or its 0,0 corner would stretch the result to the top
    // left.
    if (a.Empty()) return b;
    if (b.Empty()) return a;
    int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    int x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
    return {x0, y0, x1 - x0, y1 - y0};
}

// One 9x16 character cell: the ninth dot repeats the eighth for the line-drawing characters
// C0h-DFh, as the VGA does; the cursor's lines are lit in the foreground colour.
void DrawCell(const VgaFont& font, uint8_t ch, uint32_t fg, uint32_t bg, bool hidden, int cursorFirst,
              int cursorLast, uint32_t* origin, int stride) {
    bool lineGraphics = ch >= 0xC0 && ch <= 0xDF;
    for (int y = 0; y < 16; ++y) {
        uint8_t bits = font.glyphs.empty() || hidden ? 0 : font.glyphs[ch * 16 + y];
        bool cursorLine = y >= cursorFirst && y <= cursorLast;
        uint32_t* line = origin + static_cast<ptrdiff_t>(y) * stride;
        for (int x = 0; x < 8; ++x) line[x] = (bits & (0x80 >> x)) || cursorLine ? fg : bg;
        line[8] = (lineGraphics && (bits & 1)) || cursorLine ? fg : bg;
    }
}

PixelRect UpdateText(const Machine& m, Picture& out, PictureMemo& memo, const RenderOptions& options,
                     bool whole) {
    const VideoState& v = m.video;
    const VgaFont& font = TheFont();
    const std::array<uint32_t, 16> colours = TextLookOf(m).colours;
    uint8_t start = v.cursorStart.load(), end = v.cursorEnd.load();
    int cursorColumn = v.cursorColumn.load(), cursorRow = v.cursorRow.load();
    bool cursorShown = options.cursorVisible && !(start & 0x20) && cursorColumn < 80 && cursorRow < 25;
    // Shapes given in the eight-line form the BIOS keeps are stretched to 16-line cells.
    int firstLine = start & 0x1F, lastLine = end & 0x1F;
    if (firstLine < 8 && lastLine < 8) firstLine = firstLine * 2 + 1, lastLine = lastLine * 2;
    int cursorCell = cursorShown ? cursorRow * 80 + cursorColumn : -1;

    bool blinkEnabled = v.blinkEnabled.load();
    // These change the look of cells whose bytes stay the same, which the cell comparison would
    // miss.
    whole = whole || colours != memo.colours || blinkEnabled != memo.blinkEnabled;
    bool blinkTurned = options.blinkVisible != memo.blinkVisible && blinkEnabled;
    // Hiding the cursor counts as a move to cell -1. The old and the new cell are both redrawn,
    // one to wipe the cursor, one to show it.
    bool cursorMoved = cursorCell != memo.cursorCell || firstLine != memo.cursorFirst || lastLine != memo.cursorLast;
    PixelRect changed;
    for (int i = 0; i < 2000; ++i) {
        uint8_t ch = Load(v.text[static_cast<size_t>(i) * 2]), attr = Load(v.text[static_cast<size_t>(i) * 2 + 1]);
        bool draw = whole || ch != memo.cells[static_cast<size_t>(i) * 2] ||
                    attr != memo.cells[static_cast<size_t>(i) * 2 + 1] || (blinkTurned && (attr & 0x80)) ||
                    (cursorMoved && (i == cursorCell || i == memo.cursorCell));
        if (!draw) continue;
        // Keeps the very bytes that are drawn, not a second read, so that a later write shows up
        // as a difference next time.
        memo.cells[static_cast<size_t>(i) * 2] = ch;
        memo.cells[static_cast<size_t>(i) * 2 + 1] = attr;
        int column = i % 80, row = i / 80;
        bool cursorHere = i == cursorCell;
        AttributeLook look = LookOf(attr, blinkEnabled);
        DrawCell(font, ch, colours[look.foreground], colours[look.background], look.blinks && !options.blinkVisible,
                 cursorHere ? firstLine : 16, cursorHere ? lastLine : -1,
                 &out.pixels[static_cast<size_t>(row * 16) * 720 + static_cast<size_t>(column) * 9], 720);
        changed = Union(changed, {column * 9, row * 16, 9, 16});
    }
    memo.colours = colours;
    memo.blinkVisible = options.blinkVisible;
    memo.blinkEnabled = blinkEnabled;
    memo.cursorCell = cursorCell;
    memo.cursorFirst = firstLine;
    memo.cursorLast = lastLine;
    return changed;
}

// One row of a graphics mode.
void GraphicsRow(const Machine& m, int y, int width, uint32_t* row) {
    const VideoState& v = m.video;
    uint16_t mode = v.mode.load();
    uint32_t bpl = v.bytesPerLine.load();
    bool planar = mode == 0x0D || mode == 0x0E || mode == 0x10 || mode == 0x12;
    for (int x = 0; x < width; ++x) {
        int index;
        if (planar) {
            // Eight pixels share a byte in each of four 65536-byte planes, the leftmost in bit 7:
            // x = 10 is byte 1, bit 5. Plane p supplies bit p of the colour.
            size_t at = static_cast<size_t>(y) * bpl + x / 8;
            int bit = 7 - (x & 7), value = 0;
            for (int p = 0; p < 4; ++p) value |= ((Load(v.vram[p * 65536 + at]) >> bit) & 1) << p;
            index = AttributeDacIndex(m, value);
        } else {
            size_t at = static_cast<size_t>(y) * bpl + x;
            // One byte per pixel, used directly as the DAC index; past the end of video memory
            // index 0 is shown.
            index = at < kVideoMemoryBytes ? Load(v.vram[at]) : 0;
        }
        row[x] = DacColour(m, index);
    }
}

// Compares final colours, so a DAC change redraws pixels even when video memory is unchanged.
PixelRect UpdateGraphics(const Machine& m, Picture& out) {
    std::vector<uint32_t> row(static_cast<size_t>(out.width));
    int x0 = out.width, x1 = 0, y0 = out.height, y1 = 0;
    for (int y = 0; y < out.height; ++y) {
        GraphicsRow(m, y, out.width, row.data());
        uint32_t* shown = &out.pixels[static_cast<size_t>(y) * out.width];
        int first = 0, last = out.width - 1;
        while (first < out.width && row[first] == shown[first]) ++first;
        // Past this check at least one pixel differs, which is what stops the backward scan.
        if (first == out.width) continue;
        while (row[last] == shown[last]) --last;
        std::copy(row.begin() + first, row.begin() + last + 1, shown + first);
        x0 = std::min(x0, first);
        x1 = std::max(x1, last + 1);
        y0 = std::min(y0, y);
        y1 = y + 1;
    }
    // x1 and y1 are exclusive: a change of pixels 10-19 in row 5 alone gives {10, 5, 10, 1}.
    // Without a change y1 is still 0.
    if (y1 <= y0) return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace

TextLook TextLookOf(const Machine& m) {
    TextLook look;
    for (int i = 0; i < 16; ++i) look.colours[static_cast<size_t>(i)] = DacColour(m, AttributeDacIndex(m, i));
    look.blinkEnabled = m.video.blinkEnabled.load();
    return look;
}

// Works from the caller's look and 160 bytes of cells, not from the machine, and keeps no memo.
void DrawTextRow(const TextLook& look, const uint8_t* cells, uint32_t* origin, int stride, bool blinkVisible) {
    const VgaFont& font = TheFont();
    for (int column = 0; column < 80; ++column) {
        uint8_t ch = cells[column * 2], attr = cells[column * 2 + 1];
        AttributeLook a = LookOf(attr, look.blinkEnabled);
        DrawCell(font, ch, look.colours[static_cast<size_t>(a.foreground)], look.colours[static_cast<size_t>(a.background)],
                 a.blinks && !blinkVisible, 16, -1, origin + column * 9, stride);
    }
}

PixelRect UpdatePicture(const Machine& m, Picture& out, PictureMemo& memo, const RenderOptions& options) {
    const VideoState& v = m.video;
    uint16_t mode = v.mode.load();
    bool text = IsTextMode(mode);
    int width = text ? 720 : v.width.load(), height = text ? 400 : v.height.load();
    bool whole = !memo.valid || mode != memo.mode || width != memo.width || height != memo.height ||
                 out.width != width || out.height != height ||
                 out.pixels.size() != static_cast<size_t>(width) * height;
    if (whole) {
        out.width = width;
        out.height = height;
        out.pixels.assign(static_cast<size_t>(width) * height, 0);
        memo = PictureMemo{};
        memo.valid = true;
        memo.mode = mode;
        memo.width = width;
        memo.height = height;
    }
    PixelRect changed = text ? UpdateText(m, out, memo, options, whole) : UpdateGraphics(m, out);
    // After a reset the graphics path may report less than the whole, since black pixels equal the
    // zero fill.
    return whole ? PixelRect{0, 0, width, height} : changed;
}

// The fresh memo is not valid, so whatever the picture held is replaced.
void RenderPicture(const Machine& m, Picture& out, const RenderOptions& options) {
    PictureMemo fresh;
    UpdatePicture(m, out, fresh, options);
}

}  // namespace pc::machine
