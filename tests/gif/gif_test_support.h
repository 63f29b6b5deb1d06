// What the GIF tests share: a fresh machine, a private current directory for the pictures,
// the event log, and views of video memory.
#pragma once
#include <dirent.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/machine/machine.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/viewer_fixture.h"
#include "tools/gif_writer/gif_writer.h"
#include "viewer/gif_reader.h"
#include "viewer/video_modes.h"
#include "viewer/viewer_state.h"

namespace gif_test {

namespace gw = gif_writer;
using pc::machine::TheMachine;

inline int OpenFileCount() {
    int count = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (readdir(d)) ++count;
        closedir(d);
    }
    return count;
}

// The machine fixture with the viewer's state reset too, a file buffer and a current directory
// of the test's own.
class GifTest : public ViewerTest {
protected:
    void Start(const pc::machine::MachineConfig& config) { StartViewer(config); }

    void Write(const std::string& name, const gw::Bytes& bytes) { ASSERT_TRUE(gw::WriteFile(name, bytes)); }

    viewer::GifResult Decode(const gw::Bytes& bytes, uint16_t mode = 0x13) {
        Write("PIC.GIF", bytes);
        EXPECT_TRUE(viewer::SetVideoMode(mode));
        return viewer::DecodeGif("PIC.GIF", fileBuffer);
    }

    // Packed-pixel memory as the screen shows it, linear over the banks.
    std::vector<uint8_t> ScreenRow(int y, int width) const {
        const auto& v = TheMachine().video;
        std::vector<uint8_t> row;
        size_t at = static_cast<size_t>(y) * v.bytesPerLine.load();
        for (int x = 0; x < width; ++x) row.push_back(pc::machine::Load(v.vram[at + x]));
        return row;
    }

    uint8_t fileBuffer[viewer::kGifFileBufferBytes] = {};
    ScratchDirectory scratch{true};  // the current directory, for the pictures
};

using gw::FirstImage;
using gw::OneImage;
using gw::Pixels;

// A row of the text screen without its trailing blanks.
inline std::string TextRow(int row) {
    const auto& text = pc::machine::TheMachine().video.text;
    std::string line;
    for (int col = 0; col < 80; ++col)
        line += static_cast<char>(pc::machine::Load(text[static_cast<size_t>(((row - 1) * 80 + col) * 2)]));
    return line.substr(0, line.find_last_not_of(' ') + 1);
}

}  // namespace gif_test
