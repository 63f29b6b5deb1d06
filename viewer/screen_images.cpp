/*
 * Turns an image index into a pointer to its cells: index 2 gives offset 8018.
 */
#include "viewer/screen_images.h"

namespace viewer {

const uint8_t* ScreenImageCells(int index) {
    if (index < 0 || index >= kScreenImageCount) return nullptr;
    return StoredScreenImages() + index * kStoredScreenImageBytes + kScreenImageHeaderBytes;
}

}  // namespace viewer
