/*
 * Checks that StoredImages puts a six-byte header before each image's cells, and that the C++
 * source made from those bytes gives the same bytes back when its hex numbers are read.
 */
#include "tools/screens/stored_images.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

std::vector<screens::Cells> TwoImages() {
    std::vector<screens::Cells> images(2);
    // The patterns repeat after 256 and 251 bytes, so swapped or shifted images do not compare
    // equal.
    for (size_t i = 0; i < screens::kCellBytes; ++i) {
        images[0][i] = static_cast<uint8_t>(i);
        images[1][i] = static_cast<uint8_t>(255 - i % 251);
    }
    return images;
}

TEST(StoredImages, EachImageFollowsItsHeader) {
    std::vector<screens::Cells> images = TwoImages();
    std::vector<uint8_t> stored = screens::StoredImages(images);
    ASSERT_EQ(stored.size(), 2u * 4006);
    // Three 16-bit words, low byte first: 0x0FA0 is 4000.
    const uint8_t header[6] = {0x50, 0x00, 0x19, 0x00, 0xA0, 0x0F};  // 80, 25, 4000
    for (size_t image = 0; image < 2; ++image) {
        const uint8_t* at = stored.data() + image * 4006;
        EXPECT_TRUE(std::equal(header, header + 6, at)) << "image " << image;
        EXPECT_TRUE(std::equal(images[image].begin(), images[image].end(), at + 6)) << "image " << image;
    }
}

TEST(StoredImages, SourceCarriesEveryByteInOrder) {
    std::vector<uint8_t> stored = screens::StoredImages(TwoImages());
    std::string source = screens::StoredImagesSource(stored, {"one.ans", "two.ans"});
    std::vector<uint8_t> read;
    // Steps over 0x and two digits each time, so every byte must be written with exactly two.
    for (size_t at = source.find("0x"); at != std::string::npos; at = source.find("0x", at + 4))
        read.push_back(static_cast<uint8_t>(std::strtoul(source.substr(at + 2, 2).c_str(), nullptr, 16)));
    EXPECT_EQ(read, stored);
    // Two images of 6 + 4000 bytes.
    EXPECT_NE(source.find("kStored[8012]"), std::string::npos);
    EXPECT_LT(source.find("// image 0: one.ans"), source.find("// image 1: two.ans"));
}

}  // namespace
