// Helpers for the end-to-end tests: shell commands, temporary folders, raw RGB screenshots.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/files.h"

namespace e2e {

// Runs a command with sh; gives its exit status, its standard output in `out`.
inline int Shell(const std::string& command, std::string* out = nullptr) {
    FILE* p = popen(command.c_str(), "r");
    if (!p) return -1;
    std::string text;
    char buffer[4096];
    // Reads to the end of the output before pclose, so the command can't block on a full pipe;
    // appending by count keeps zero bytes.
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) text.append(buffer, n);
    int status = pclose(p);
    if (out) *out = text;
    // A shell ended by a signal has no exit status and gives -1, the same as a failed popen.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Stops at the first tool the shell can't find and names it in missing, which is left untouched
// when all are there.
inline bool HaveTools(std::initializer_list<const char*> tools, std::string& missing) {
    for (const char* t : tools) {
        if (Shell(std::string("command -v ") + t + " >/dev/null 2>&1") != 0) {
            missing = t;
            return false;
        }
    }
    return true;
}

inline std::string TempFolder(const std::string& stem) {
    // mkdtemp replaces the six X's in place, so it needs a writable, zero-terminated copy. An
    // empty result means that no folder was made.
    std::string pattern = ::testing::TempDir() + stem + "XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    return mkdtemp(name.data()) ? std::string(name.data()) : std::string();
}

using test_support::ShellQuoted;
using test_support::Slurp;
using test_support::WriteFile;

// An image as 0xRRGGBB pixels, read from any file ImageMagick knows.
struct Image {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    // Rows lie one after another from the top; x and y are not checked and must be inside the
    // image.
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Converts through a raw file written next to the source, so that folder must be writable. On
// failure the width and height may already be changed, so use the image only after true.
inline bool LoadImage(const std::string& path, Image& image) {
    std::string size;
    if (Shell("identify -format '%w %h' " + ShellQuoted(path), &size) != 0) return false;
    if (std::sscanf(size.c_str(), "%d %d", &image.width, &image.height) != 2) return false;
    std::string raw = path + ".rgb";
    if (Shell("convert " + ShellQuoted(path) + " -depth 8 rgb:" + ShellQuoted(raw)) != 0) return false;
    std::string bytes = Slurp(raw);
    // Exactly three bytes per pixel are required, which keeps the loop below inside the data.
    if (bytes.size() != static_cast<size_t>(image.width) * image.height * 3) return false;
    image.pixels.resize(static_cast<size_t>(image.width) * image.height);
    // The bytes go through uint8_t because a signed char of 0xFF would spread ones over the higher
    // colours; FF 80 00 becomes 0xFF8000.
    for (size_t i = 0; i < image.pixels.size(); ++i)
        image.pixels[i] = static_cast<uint32_t>(static_cast<uint8_t>(bytes[i * 3]) << 16 |
                                                static_cast<uint8_t>(bytes[i * 3 + 1]) << 8 |
                                                static_cast<uint8_t>(bytes[i * 3 + 2]));
    return true;
}

}  // namespace e2e
