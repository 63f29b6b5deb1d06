// icons DIR: draws both programs' icons into DIR/hicolor/NxN/apps/ at 16, 32, 48 and 256
// pixels, as PNG files with an alpha channel.
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tools/icons/icon_art.h"

namespace {

// Returns false on any failure; a file that was already opened then stays behind, possibly
// incomplete. The pixels must hold size * size * 4 bytes, as Render makes them.
bool WritePng(const std::filesystem::path& path, const std::vector<uint8_t>& rgba, int size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = png && info;
    // libpng reports an error by jumping back here with a nonzero value, so a failure in any call
    // below lands in this branch and still reaches the cleanup.
    if (ok && setjmp(png_jmpbuf(png))) {
        ok = false;
    } else if (ok) {
        png_init_io(png, f);
        png_set_IHDR(png, info, static_cast<png_uint_32>(size), static_cast<png_uint_32>(size), 8,
                     PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        // Rows are packed without padding: at size 48, row 2 starts at byte 2 * 48 * 4 = 384.
        for (int y = 0; y < size; ++y) png_write_row(png, rgba.data() + static_cast<size_t>(y) * size * 4);
        png_write_end(png, nullptr);
    }
    png_destroy_write_struct(&png, &info);
    // fclose comes first so that the file is closed even after an error; it also reports buffered
    // bytes that could not be written.
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: icons DIR\n");
        return 2;
    }
    const struct {
        const char* name;
        icons::Drawing drawing;
    } kIcons[] = {{"morvanti", icons::ViewerIcon}, {"appgen", icons::GeneratorIcon}};
    for (int size : {16, 32, 48, 256}) {
        std::filesystem::path dir = std::filesystem::path(argv[1]) / "hicolor" /
                                    (std::to_string(size) + "x" + std::to_string(size)) / "apps";
        std::error_code ec;
        // The error code keeps this from throwing; if the directory is missing afterwards,
        // WritePng fails to open its file and the run ends there.
        std::filesystem::create_directories(dir, ec);
        for (const auto& icon : kIcons) {
            std::filesystem::path file = dir / (std::string(icon.name) + ".png");
            if (!WritePng(file, icons::Render(icon.drawing, size), size)) {
                std::fprintf(stderr, "%s: cannot be written\n", file.c_str());
                return 1;
            }
        }
    }
    return 0;
}
