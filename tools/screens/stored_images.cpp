/*
 * Packs screens into one block of bytes and prints that block as a C++ array definition.
 * StoredImages puts a six-byte header before the cells of each image; StoredImagesSource finds the
 * images again purely by their fixed size. Header layout and size constants must therefore change
 * together.
 */
#include "tools/screens/stored_images.h"

#include <cstdio>

namespace screens {

namespace {
// Low byte first: 300 (0x012C) goes out as 2C 01. Only values from 0 to 65535 survive, as higher
// bits are dropped.
void PutWord(std::vector<uint8_t>& out, int value) {
    out.push_back(static_cast<uint8_t>(value & 0xFF));
    out.push_back(static_cast<uint8_t>(value >> 8));
}
}  // namespace

std::vector<uint8_t> StoredImages(const std::vector<Cells>& images) {
    std::vector<uint8_t> out;
    out.reserve(images.size() * kStoredImageBytes);
    for (const Cells& cells : images) {
        PutWord(out, kColumns);
        PutWord(out, kRows);
        PutWord(out, kCellBytes);
        out.insert(out.end(), cells.begin(), cells.end());
    }
    return out;
}

std::string StoredImagesSource(const std::vector<uint8_t>& stored, const std::vector<std::string>& names) {
    constexpr size_t kBytesPerLine = 16;
    std::string out;
    out += "// Made by screen_image_converter from the screen sources; edit those, not this file.\n";
    out += "#include <cstdint>\n\n#include \"viewer/screen_images.h\"\n\nnamespace viewer {\n\nnamespace {\n";
    out += "const uint8_t kStored[" + std::to_string(stored.size()) + "] = {\n";
    char hex[8];
    for (size_t i = 0; i < stored.size(); ++i) {
        // Offsets 0 to 5 are the header and offset 6 is the first cell, so byte kStoredImageBytes
        // + 6 is the first cell of image 1.
        size_t image = i / kStoredImageBytes, offset = i % kStoredImageBytes;
        if (offset == 0) {
            out += "    // image " + std::to_string(image);
            if (image < names.size()) out += ": " + names[image];
            out += '\n';
        }
        // Lines start afresh at each header and at the first cell.
        bool lineStart = offset == 0 || offset == kHeaderBytes ||
                         (offset > kHeaderBytes && (offset - kHeaderBytes) % kBytesPerLine == 0);
        out += lineStart ? "    " : " ";
        std::snprintf(hex, sizeof hex, "0x%02X,", stored[i]);
        out += hex;
        // Mirrors lineStart: the first cell line holds offsets 6 to 21, and (21 + 1 - 6) % 16 is
        // 0. The end of an image also breaks the line, since a comment heads the next one.
        bool lineEnd = i + 1 == stored.size() || offset + 1 == kHeaderBytes ||
                       offset + 1 == kStoredImageBytes ||
                       (offset >= kHeaderBytes && (offset + 1 - kHeaderBytes) % kBytesPerLine == 0);
        if (lineEnd) out += '\n';
    }
    // Makes the viewer's build fail when the number of converted screens differs from the count it
    // expects.
    out += "};\nstatic_assert(sizeof kStored == kScreenImageCount * kStoredScreenImageBytes);\n";
    out += "}  // namespace\n\nconst uint8_t* StoredScreenImages() { return kStored; }\n\n}  // namespace viewer\n";
    return out;
}

}  // namespace screens
