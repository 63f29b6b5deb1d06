#include "platform/machine/screen_render.h"

#include <zlib.h>

namespace pc::machine {

namespace {
constexpr const char* kFontPath = "/usr/share/consolefonts/default8x16.psf.gz";

VgaFont LoadFont() {
    VgaFont font;
    gzFile in = gzopen(kFontPath, "rb");
    if (!in) {
        font.error = std::string("cannot read the VGA font ") + kFontPath + " (Debian package console-data)";
        return font;
    }
    uint8_t header[4] = {};
    std::vector<uint8_t> glyphs(256 * 16);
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
    static const VgaFont font = LoadFont();
    return font;
}

uint32_t DacColour(const Machine& m, int index) {
    auto c = [&](int k) {
        uint32_t v = Load(m.dac.rgb[static_cast<size_t>(index & 0xFF) * 3 + k]) & 0x3F;
        return (v << 2) | (v >> 4);
    };
    return (c(0) << 16) | (c(1) << 8) | c(2);
}

int AttributeDacIndex(const Machine& m, int colour) { return Load(m.video.attrPalette[colour & 15]); }

void RenderPicture(const Machine& m, Picture& out, const RenderOptions& options) {
    const VideoState& v = m.video;
    uint16_t mode = v.mode.load();
    out.width = v.width.load();
    out.height = v.height.load();
    out.pixels.assign(static_cast<size_t>(out.width) * out.height, 0);
    if (IsTextMode(mode)) {
        const VgaFont& font = TheFont();
        uint32_t palette[16];
        for (int i = 0; i < 16; ++i) palette[i] = DacColour(m, AttributeDacIndex(m, i));
        uint8_t start = v.cursorStart.load(), end = v.cursorEnd.load();
        int cursorCol = v.cursorColumn.load(), cursorRow = v.cursorRow.load();
        bool cursorShown = options.cursorVisible && !(start & 0x20);
        // Shapes given in the eight-line form the BIOS keeps are stretched to 16-line cells.
        int firstLine = start & 0x1F, lastLine = end & 0x1F;
        if (firstLine < 8 && lastLine < 8) firstLine = firstLine * 2 + 1, lastLine = lastLine * 2;
        for (int row = 0; row < 25; ++row) {
            for (int col = 0; col < 80; ++col) {
                size_t at = static_cast<size_t>((row * 80 + col) * 2);
                uint8_t ch = Load(v.text[at]), attr = Load(v.text[at + 1]);
                uint32_t fg = palette[attr & 15], bg = palette[(attr >> 4) & 7];
                bool hidden = (attr & 0x80) && !options.blinkVisible;
                bool lineGraphics = ch >= 0xC0 && ch <= 0xDF;
                for (int y = 0; y < 16; ++y) {
                    uint8_t bits = font.glyphs.empty() ? 0 : font.glyphs[ch * 16 + y];
                    if (hidden) bits = 0;
                    bool cursorLine = cursorShown && col == cursorCol && row == cursorRow &&
                                      y >= firstLine && y <= lastLine;
                    uint32_t* line = &out.pixels[static_cast<size_t>(row * 16 + y) * 720 + col * 9];
                    for (int x = 0; x < 8; ++x) line[x] = (bits & (0x80 >> x)) || cursorLine ? fg : bg;
                    bool ninth = lineGraphics && (bits & 1);
                    line[8] = ninth || cursorLine ? fg : bg;
                }
            }
        }
        return;
    }
    uint32_t bpl = v.bytesPerLine.load();
    bool planar = mode == 0x0D || mode == 0x0E || mode == 0x10 || mode == 0x12;
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            int index;
            if (planar) {
                size_t at = static_cast<size_t>(y) * bpl + x / 8;
                int bit = 7 - (x & 7), value = 0;
                for (int p = 0; p < 4; ++p)
                    value |= ((Load(v.vram[p * 65536 + at]) >> bit) & 1) << p;
                index = AttributeDacIndex(m, value);
            } else {
                size_t at = static_cast<size_t>(y) * bpl + x;
                index = at < kVideoMemoryBytes ? Load(v.vram[at]) : 0;
            }
            out.pixels[static_cast<size_t>(y) * out.width + x] = DacColour(m, index);
        }
    }
}

}  // namespace pc::machine
