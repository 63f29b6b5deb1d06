// screen_image_converter: turns the viewer's ANSI screen sources into the C++ source of their
// stored form.  Usage: screen_image_converter OUTPUT.cpp SOURCE.ans...
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#include "tools/screens/ansi_source.h"
#include "tools/screens/stored_images.h"

namespace {

// Binary mode keeps the bytes as they are on disk, with no line-end translation before the source
// is parsed.
bool ReadFile(const std::string& path, std::string& contents) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    contents.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// "art/menu.ans" gives "menu.ans"; a path without a slash is returned whole.
std::string BaseName(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// Exit status 2 means wrong usage, 1 a file that could not be read, parsed or written. Every
// source is converted before the output is opened, so a bad source ends the run with an existing
// output file untouched.
int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s OUTPUT.cpp SOURCE.ans...\n", argv[0]);
        return 2;
    }
    std::vector<screens::Cells> images;
    std::vector<std::string> names;
    for (int i = 2; i < argc; ++i) {
        std::string path = argv[i], contents, error;
        if (!ReadFile(path, contents)) {
            std::fprintf(stderr, "%s: cannot read\n", path.c_str());
            return 1;
        }
        screens::Cells cells{};
        if (!screens::ReadAnsiSource(contents, cells, error)) {
            std::fprintf(stderr, "%s: %s\n", path.c_str(), error.c_str());
            return 1;
        }
        // images and names grow together, so names[i] stays the source of image i.
        images.push_back(cells);
        names.push_back(BaseName(path));
    }
    std::string source = screens::StoredImagesSource(screens::StoredImages(images), names);
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << source;
    // Closing flushes what is still buffered, so the test below also catches a write that fails
    // only at the end.
    out.close();
    if (!out) {
        std::fprintf(stderr, "%s: cannot write\n", argv[1]);
        return 1;
    }
    return 0;
}
