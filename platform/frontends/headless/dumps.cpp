/*
 * Turns the machine's screen into files: characters as UTF-8, attributes as hex digits, a rendered
 * picture as PNG. The dump functions only build strings from video memory; the writers put
 * contents on disk. Both writers open the file through OpenOutput, which empties an existing one
 * first, so a write that fails later has already lost the old contents.
 */
#include "platform/frontends/headless/dumps.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/frontends/message_text.h"
#include "platform/machine/cp437.h"

namespace pc::headless {

using namespace pc::machine;

// A cell is two bytes, the character first: row 1, column 2 is at (80 + 2) * 2 = 164, its
// attribute at 165.
std::string TextDump(const Machine& m) {
    std::string out;
    for (int row = 0; row < 25; ++row) {
        for (int col = 0; col < 80; ++col)
            AppendUtf8(out, Cp437ToUnicode(Load(m.video.text[static_cast<size_t>((row * 80 + col) * 2)])));
        out += '\n';
    }
    return out;
}

std::string AttrDump(const Machine& m) {
    static const char* kHex = "0123456789ABCDEF";
    std::string out;
    for (int row = 0; row < 25; ++row) {
        for (int col = 0; col < 80; ++col) {
            uint8_t a = Load(m.video.text[static_cast<size_t>((row * 80 + col) * 2 + 1)]);
            // High half first, so 0x1F is written as 1F.
            out += kHex[a >> 4];
            out += kHex[a & 15];
        }
        out += '\n';
    }
    return out;
}

FILE* OpenOutput(const std::string& path, std::string& error) {
    // Close-on-exec ("e"): no file of the harness is handed to an outside program.
    FILE* f = std::fopen(path.c_str(), "wbe");
    if (!f) error = "cannot write " + frontends::QuotedForMessage(path) + ": " + std::strerror(errno);
    return f;
}

bool WriteFile(const std::string& path, const std::string& contents, std::string& error) {
    FILE* f = OpenOutput(path, error);
    if (!f) return false;
    bool ok = std::fwrite(contents.data(), 1, contents.size(), f) == contents.size();
    // Buffered data may fail only on closing, so that result counts too. fclose stands first so
    // that it runs even after a failed write.
    ok = std::fclose(f) == 0 && ok;
    if (!ok) error = "cannot write " + frontends::QuotedForMessage(path) + ": " + std::strerror(errno);
    return ok;
}

bool WritePng(const std::string& path, const Picture& picture, std::string& error) {
    FILE* f = OpenOutput(path, error);
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Made before setjmp, because libpng's jump on an error must not skip a destructor.
    std::vector<uint8_t> row(static_cast<size_t>(picture.width) * 3);
    bool ok = png && info;
    // An error in a libpng call below comes back here with a value other than 0, and the cleanup
    // after the branch still runs.
    if (ok && setjmp(png_jmpbuf(png))) ok = false;
    else if (ok) {
        png_init_io(png, f);
        png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width),
                     static_cast<png_uint_32>(picture.height), 8, PNG_COLOR_TYPE_RGB,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < picture.height; ++y) {
            for (int x = 0; x < picture.width; ++x) {
                uint32_t p = picture.pixels[static_cast<size_t>(y) * picture.width + x];
                // Red, green, blue from the top down: 0x00AA5500 gives AA, 55, 00.
                row[x * 3] = static_cast<uint8_t>(p >> 16);
                row[x * 3 + 1] = static_cast<uint8_t>(p >> 8);
                row[x * 3 + 2] = static_cast<uint8_t>(p);
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
    }
    png_destroy_write_struct(&png, &info);
    ok = std::fclose(f) == 0 && ok;
    if (!ok) error = "cannot write the PNG file " + frontends::QuotedForMessage(path);
    return ok;
}

}  // namespace pc::headless
