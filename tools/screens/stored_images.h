// The stored form of the viewer's screen images and the C++ source that carries it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/screens/ansi_source.h"

namespace screens {

// Each image: width, height and number of cell bytes (16-bit little-endian), then its cells.
constexpr int kHeaderBytes = 6;
constexpr int kStoredImageBytes = kHeaderBytes + kCellBytes;

std::vector<uint8_t> StoredImages(const std::vector<Cells>& images);

// A C++ source that defines viewer::StoredScreenImages() over the stored block; each image's
// bytes are headed by a comment with its source's name (names[i]).
std::string StoredImagesSource(const std::vector<uint8_t>& stored, const std::vector<std::string>& names);

}  // namespace screens
