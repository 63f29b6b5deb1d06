// The viewer's six stored screens, built from the ANSI sources in viewer/screens/.
// Image 0 is the main screen, 1 the logo picture, 2 to 4 the artists, couriers and coders
// pages, 5 the affiliated boards page.
#pragma once
#include <cstdint>

namespace viewer {

constexpr int kScreenImageCount = 6;
constexpr int kScreenImageHeaderBytes = 6;   // width, height, cell bytes: 16-bit little-endian
constexpr int kScreenImageCellBytes = 4000;  // 80 x 25 cells: character, attribute
constexpr int kStoredScreenImageBytes = kScreenImageHeaderBytes + kScreenImageCellBytes;

enum ScreenImageIndex : int {
    kMainScreenImage = 0,
    kLogoImage = 1,
    kArtistsImage = 2,
    kCouriersImage = 3,
    kCodersImage = 4,
    kBoardsImage = 5,
};

// All images one after another, each with its header: kScreenImageCount x
// kStoredScreenImageBytes bytes.
const uint8_t* StoredScreenImages();

// The 4000 cell bytes of image `index` (0..5), ready for pc::CopyToScreen; nullptr for any
// other index.
const uint8_t* ScreenImageCells(int index);

}  // namespace viewer
