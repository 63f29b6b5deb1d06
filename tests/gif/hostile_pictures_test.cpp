// Pictures that lie: a file cut at every offset of its first 2 KB, an image descriptor that
// claims 65535 x 65535 on a 1024 x 768 screen. Each is shown as far as it goes or gets the
// message, the key wait comes once, the text screen comes back and no file stays open; the
// whole viewer goes on after them.
#include <sys/wait.h>

#include <fstream>
#include <sstream>

#include "platform/keyboard.h"
#include "tests/gif/gif_test_support.h"
#include "viewer/gif_view.h"

namespace gif_test {
namespace {

using pc::machine::Load;

int Noise(int x, int y) { return (x * 7 + y * 13 + (x * y) % 11) % 251; }

class HostilePictures : public GifTest {
protected:
    // Shows the file as the viewer does; at each key wait the mode and the first text row are
    // noted and Enter is typed.
    void View(const std::string& entry) {
        auto& m = TheMachine();
        waits.clear();
        m.hooks.keyboardEmpty = [&] {
            waits.push_back({m.video.mode.load(), TextRow(1)});
            if (atKeyWait) atKeyWait();
            if (waits.size() > 1) pc::machine::RequestEnd(99);  // a second wait would hang
            else pc::machine::PushKey(m, 13, 28);
        };
        viewer::ViewGif(entry);
        m.hooks.keyboardEmpty = nullptr;
    }
    struct Wait {
        uint16_t mode;
        std::string firstRow;
    };
    std::vector<Wait> waits;
    std::function<void()> atKeyWait;
};

// A 64 x 40 interlaced picture behind a 256-entry table, a control extension and a comment:
// the first 2 KB hold the header, the tables, both extensions, the descriptor and the start of
// the image data.
gw::Bytes LayeredPicture() {
    gw::Gif gif = OneImage(64, 40, Pixels(64, 40, Noise));
    gw::Image& image = FirstImage(gif);
    image.interlaced = true;
    image.localTable = gw::GreyRamp(16);
    for (uint8_t& p : image.pixels) p %= 16;
    gif.blocks.insert(gif.blocks.begin(), gw::Extension{0xF9, {{0, 0, 0, 0}}});
    gif.blocks.insert(gif.blocks.begin(), gw::Extension{0xFE, {{'m', 'a', 'd', 'e', ' ', 'b', 'y', ' ', 'u', 's'}}});
    return gw::Encode(gif);
}

TEST_F(HostilePictures, ACutAtEveryOffsetOfTheFirstTwoKilobytes) {
    const gw::Bytes whole = LayeredPicture();
    ASSERT_GT(whole.size(), 2048u);
    int files = OpenFileCount();
    int shown = 0, refused = 0;
    for (size_t length = 0; length <= 2048; ++length) {
        SCOPED_TRACE(length);
        Start(pc::machine::MachineConfig{});
        Write("CUT.GIF", gw::Bytes(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(length)));
        View("CUT     .GIF");
        ASSERT_EQ(waits.size(), 1u) << "one key wait, whatever the cut";
        if (waits[0].mode == 0x13) {
            ++shown;  // cut where a block may end: what was there is shown
        } else {
            ++refused;
            EXPECT_EQ(waits[0].mode, 3);
            EXPECT_EQ(waits[0].firstRow, "Error while reading GIF file");
        }
        EXPECT_EQ(TheMachine().video.mode.load(), 3);
        EXPECT_EQ(OpenFileCount(), files);
    }
    EXPECT_GT(refused, 2000) << "the image data never reaches its end code in the first 2 KB";
    EXPECT_GT(shown, 0) << "a cut in the comment ends the file where a block could end";
}

// The screen and the pixels are those of a 1024 x 768 picture; the descriptor says otherwise.
gw::Bytes ClaimsTooMuch(bool interlaced) {
    gw::Gif gif;
    gif.width = 1024;
    gif.height = 768;
    gif.globalTable = gw::GreyRamp(256);
    gw::Image image;
    image.width = 65535;
    image.height = 65535;
    image.interlaced = interlaced;
    image.rawData = true;
    image.data = gw::LzwEncode(Pixels(1024, 768, Noise), 8);
    gif.blocks.push_back(image);
    return gw::Encode(gif);
}

TEST_F(HostilePictures, ADescriptorThatClaims65535By65535OnA1024By768Screen) {
    const gw::Bytes pixels = Pixels(1024, 768, Noise);
    // 786432 pixels fill twelve rows of 65535 and part of a thirteenth, which is never drawn.
    auto stored = [&](int storedRow) {
        size_t at = static_cast<size_t>(storedRow) * 65535;
        return gw::Bytes(pixels.begin() + static_cast<ptrdiff_t>(at), pixels.begin() + static_cast<ptrdiff_t>(at + 1024));
    };
    for (bool interlaced : {false, true}) {
        SCOPED_TRACE(interlaced ? "interlaced" : "in order");
        Start(pc::machine::MachineConfig{});
        Write("BIG.GIF", ClaimsTooMuch(interlaced));
        std::vector<gw::Bytes> rows;
        gw::Bytes beyond;
        atKeyWait = [&] {
            for (int y = 0; y < 768; ++y) rows.push_back(ScreenRow(y, 1024));
            const auto& vram = TheMachine().video.vram;
            for (size_t i = 1024 * 768; i < vram.size(); ++i) beyond.push_back(Load(vram[i]));
        };
        View("BIG     .GIF");
        ASSERT_EQ(waits.size(), 1u);
        EXPECT_EQ(waits[0].mode, 0x105) << "the picture is up: its end code came before the claimed end";
        ASSERT_EQ(rows.size(), 768u);
        for (int r = 0; r < 12; ++r) EXPECT_EQ(rows[interlaced ? r * 8 : r], stored(r)) << "row " << r;
        EXPECT_EQ(rows[interlaced ? 96 : 12], gw::Bytes(1024, 0)) << "the unfinished row is not drawn";
        EXPECT_EQ(rows[767], gw::Bytes(1024, 0));
        EXPECT_EQ(beyond, gw::Bytes(beyond.size(), 0)) << "nothing written past the screen";
        EXPECT_EQ(TheMachine().video.mode.load(), 3);
    }
}

// The same files in a pack, through the whole viewer: each picture is viewed and the viewer
// goes on to the next.
TEST(HostilePicturesInThePack, TheViewerGoesOnAfterEach) {
    ScratchDirectory pack, out;
    const gw::Bytes layered = LayeredPicture();
    int count = 0;
    for (size_t length : {0, 5, 13, 400, 800, 850, 900, 1200, 2047}) {
        char name[16];
        std::snprintf(name, sizeof name, "CUT%02d.GIF", count++);
        ASSERT_TRUE(gw::WriteFile(pack.Path() + "/" + name,
                                  gw::Bytes(layered.begin(), layered.begin() + static_cast<ptrdiff_t>(length))));
    }
    ASSERT_TRUE(gw::WriteFile(pack.Path() + "/CUT99.GIF", ClaimsTooMuch(false)));
    ++count;
    // Enter and a key for each picture, a Down between them.
    std::string script = "N";
    for (int i = 0; i < count; ++i) script += std::string(i ? " Down" : "") + " Enter Space";
    script += " snap:last Esc";
    std::string command = "timeout -k 5 60 '" + std::string(BINARY_DIR) + "/tools/pcrun/pcrun' --no-audio -C '" +
                          pack.Path() + "' -k '" + script + "' --text '" + out.Path() + "/end.txt' --log '" +
                          out.Path() + "/run.log' morvanti > /dev/null 2>&1";
    int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::ifstream log(out.Path() + "/run.log");
    int opened = 0;
    std::string modes;
    for (std::string line; std::getline(log, line);) {
        if (line.find(" file open CUT") != std::string::npos && line.find("error") == std::string::npos) ++opened;
        if (line.find(" mode ") != std::string::npos) modes += line.substr(line.find(" mode ") + 6) + " ";
    }
    EXPECT_GE(opened, count) << "every picture was opened";
    EXPECT_NE(modes.find("105 03"), std::string::npos) << modes;
    std::ifstream last(out.Path() + "/last.txt");
    std::stringstream screen;
    screen << last.rdbuf();
    EXPECT_NE(screen.str().find("CUT99   .GIF"), std::string::npos) << "back on the main screen at the last one";
}

}  // namespace
}  // namespace gif_test
