// A PNG file's pixels for tests (the harness's snaps and screenshots), read with libpng.
#pragma once
#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

namespace test_support {

// At leans on vector::at, so an index past the last pixel throws; an x beyond the width on an
// upper row gives a pixel of the next row instead.
struct PngPicture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;  // 0xRRGGBB, row by row
    uint32_t At(int x, int y) const { return pixels.at(static_cast<size_t>(y) * width + x); }
};

// False leaves picture as it was, since its fields are set only after the whole image has been
// read.
inline bool ReadPng(const std::string& path, PngPicture& picture) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGB;
    // The format has to be set by now: PNG_IMAGE_SIZE takes its three bytes a pixel from it.
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    picture.pixels.resize(static_cast<size_t>(picture.width) * picture.height);
    for (size_t i = 0; i < picture.pixels.size(); ++i)
        picture.pixels[i] = static_cast<uint32_t>(rgb[i * 3] << 16 | rgb[i * 3 + 1] << 8 | rgb[i * 3 + 2]);
    return true;
}

}  // namespace test_support
