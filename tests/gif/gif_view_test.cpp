// Viewing one file: the mode for the picture, the messages with their tones, the key wait
// and the way back to the text screen.
#include "viewer/gif_view.h"

#include <cstdlib>
#include <functional>

#include "platform/keyboard.h"
#include "platform/machine/screen_render.h"
#include "platform/timer.h"
#include "tests/gif/gif_test_support.h"

namespace gif_test {
namespace {

using pc::machine::Load;

// A picture whose logical screen is w x h, with a small image in its corner.
gw::Bytes Picture(uint16_t w, uint16_t h) {
    // The image stays 4 x 2 whatever the logical screen, so the mode chosen by the viewer can
    // depend only on the header's size.
    gw::Gif gif = OneImage(4, 2, {1, 2, 3, 4, 5, 6, 7, 8}, 16);
    gif.width = w;
    gif.height = h;
    return gw::Encode(gif);
}

// ViewGif does not return until it has its key, so the fixture acts from inside the keyboard hook:
// View installs the hook, runs the viewer and notes the time before and after. Tests read
// keyWaits, the times and the event log afterwards, but must look at the picture itself through
// atKeyWait, because the text mode is back by the time View returns.
class GifViewTest : public GifTest {
protected:
    // Runs ViewGif; when it waits for a key, atKeyWait looks at the machine, then the key is
    // typed. A second wait, or any other poll, gets nothing: the test would hang, so it fails.
    void View(const std::string& entry, uint8_t character = 13, uint8_t scanCode = 28) {
        auto& m = TheMachine();
        keyWaits = 0;
        m.hooks.keyboardEmpty = [&, character, scanCode] {
            if (++keyWaits > 1) {
                ADD_FAILURE() << "a second wait for a key";
                pc::machine::RequestEnd(99);
                return;
            }
            // The look comes before the key is pushed, while the viewer is still waiting and the
            // screen is unchanged.
            if (atKeyWait) atKeyWait();
            pc::machine::PushKey(m, character, scanCode);
        };
        startMs = pc::ElapsedMs();
        viewer::ViewGif(entry);
        endMs = pc::ElapsedMs();
        // Taken off so that later key reads, such as the ReadKey in AFunctionKeyIsReadWhole, do
        // not count as waits. The hook also refers to this fixture.
        m.hooks.keyboardEmpty = nullptr;
    }

    // The speaker lines with their times from the first tone on.
    std::vector<std::string> Tones() const {
        std::vector<std::string> out;
        // Negative means that no tone has been seen yet; 0 would be a possible time.
        long first = -1;
        for (const std::string& line : log) {
            size_t space = line.find(' ');
            // A log line is a time, a space and the event. "1300 speaker on 880" after a first
            // tone at 1200 becomes "+100 on 880": the 8 characters of "speaker " are matched and
            // the text behind them is kept.
            if (line.compare(space + 1, 8, "speaker ") != 0) continue;
            long ms = std::stol(line.substr(0, space));
            if (first < 0) first = ms;
            std::string tone = "+";
            tone += std::to_string(ms - first) + " " + line.substr(space + 9);
            out.push_back(tone);
        }
        return out;
    }

    // Stays set from one View to the next until replaced; left empty, the key is typed without a
    // look.
    std::function<void()> atKeyWait;
    int keyWaits = 0;
    uint64_t startMs = 0, endMs = 0;
};

// The three tones last 100, 50 and 75 ms, which gives the 225 ms that the timing checks below
// count on.
const std::vector<std::string> kErrorTones = {"+0 on 660", "+100 on 880", "+150 on 440", "+225 off"};

TEST_F(GifViewTest, ModeForEachPictureSize) {
    struct Case {
        uint16_t w, h;
        bool vesa;
        const char* mode;  // nullptr: too large
    };
    // Both sides have to fit, so one pixel too many in either moves the picture to the next mode:
    // 320 x 201 leaves mode 13 just as 321 x 200 does. Without the VBE, 640 x 480 is the limit;
    // with it, 1024 x 768.
    const Case cases[] = {
        {320, 200, true, "13"},    {320, 200, false, "13"},  {1, 1, true, "13"},
        {321, 200, true, "101"},   {321, 200, false, "12"},  {320, 201, false, "12"},
        {640, 480, true, "101"},   {640, 480, false, "12"},  {641, 480, true, "103"},
        {800, 600, true, "103"},   {801, 600, true, "105"},  {800, 601, true, "105"},
        {1024, 768, true, "105"},  {641, 480, false, nullptr}, {800, 600, false, nullptr},
        {1025, 768, true, nullptr}, {1024, 769, true, nullptr}, {65535, 1, true, nullptr},
        {1, 65535, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << (c.vesa ? " with" : " without") << " VBE");
        pc::machine::MachineConfig config;
        config.hasVesa = c.vesa;
        Start(config);
        Write("PIC.GIF", Picture(c.w, c.h));
        if (c.mode) {
            View("PIC     .GIF");
            // The picture's mode and then the text mode, with nothing set in between.
            EXPECT_EQ(EventsOf("mode"), (std::vector<std::string>{c.mode, "03"}));
            EXPECT_EQ(keyWaits, 1);
            EXPECT_TRUE(Tones().empty());
        } else {
            View("PIC     .GIF");
            // The size is judged before a mode is set, so the message appears on the text screen
            // that was already there.
            EXPECT_TRUE(EventsOf("mode").empty());
            EXPECT_EQ(TextRow(1), "Cannot display the image");
            EXPECT_EQ(Tones(), kErrorTones);
            // The tones are followed by a pause of 1200 ms, 1425 ms in total, in place of a key
            // wait.
            EXPECT_EQ(endMs - startMs, 225u + 1200u);
            EXPECT_EQ(keyWaits, 0);
        }
    }
}

TEST_F(GifViewTest, AModeTheCardRefusesGivesItsMessage) {
    pc::machine::MachineConfig config;
    // 1024 x 768 at one byte a pixel takes 768 KB. The size itself is one the viewer accepts, so
    // the failure comes from setting the mode.
    config.videoMemoryKb = 512;  // too little for 1024x768
    Start(config);
    Write("BIG.GIF", Picture(1024, 768));
    View("BIG     .GIF");
    EXPECT_TRUE(EventsOf("mode").empty());
    EXPECT_EQ(TextRow(1), "Unable to set video mode");
    EXPECT_EQ(Tones(), kErrorTones);
    // Just the tones: this message has no pause after them, unlike the one for a picture that is
    // too large.
    EXPECT_EQ(endMs - startMs, 225u);
    EXPECT_EQ(keyWaits, 0);
}

TEST_F(GifViewTest, MissingFileTonesWithoutPause) {
    View("NOTHERE .GIF");
    EXPECT_EQ(TextRow(1), "File not found, try again");
    EXPECT_EQ(TextRow(2), "");
    EXPECT_EQ(Tones(), kErrorTones);
    EXPECT_EQ(endMs - startMs, 225u);
    EXPECT_EQ(keyWaits, 0);
    EXPECT_TRUE(EventsOf("mode").empty());
}

TEST_F(GifViewTest, ThePictureIsUpWhileTheKeyIsAwaited) {
    gw::Gif gif = OneImage(4, 2, {1, 2, 3, 4, 5, 6, 7, 8}, 16);
    gif.backgroundIndex = 2;
    Write("PIC.GIF", gw::Encode(gif));
    std::vector<uint8_t> row0, row1;
    int red1 = -1;
    atKeyWait = [&] {
        row0 = ScreenRow(0, 4);
        row1 = ScreenRow(1, 4);
        // Byte 3 is the red of entry 1. In a grey table of 16 entries the steps are 255 / 15 = 17,
        // and the DAC holds 17 >> 2 = 4.
        red1 = Load(TheMachine().dac.rgb[3]);
    };
    View("PIC     .GIF");
    EXPECT_EQ(row0, (std::vector<uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(row1, (std::vector<uint8_t>{5, 6, 7, 8}));
    EXPECT_EQ(red1, 17 >> 2);
    // The screen goes black before the picture's table comes in; the file is read twice.
    EXPECT_EQ(Events(), (std::vector<std::string>{"file open PIC.GIF", "mode 13", "dac 256 0", "file open PIC.GIF",
                                               "dac 256 0", "border 2", "mode 03"}));
    EXPECT_EQ(TheMachine().video.mode.load(), 3);
}

TEST_F(GifViewTest, AFunctionKeyIsReadWhole) {
    Write("PIC.GIF", Picture(320, 200));
    // A function key arrives as character 0 with a scan code. If the viewer took just the 0, the
    // other half would be left for the next key read.
    View("PIC     .GIF", 0, pc::scan::kF1);
    EXPECT_FALSE(pc::machine::KeyWaiting(TheMachine()));

    Start(pc::machine::MachineConfig{});
    Write("PIC.GIF", Picture(320, 200));
    pc::machine::PushKey(TheMachine(), 0, pc::scan::kUp);
    pc::machine::PushKey(TheMachine(), 'x', 45);
    View("PIC     .GIF");
    EXPECT_EQ(keyWaits, 0);  // the key typed during the decode ends the viewing
    // Only the Up key may be consumed, both halves of it, so the next read yields the x typed
    // after it.
    EXPECT_EQ(pc::ReadKey(), 'x');
}

TEST_F(GifViewTest, BrokenFilesShowTheMessageAndComeBack) {
    gw::Gif cut = OneImage(4, 2, {1, 2, 3, 4, 5, 6, 7, 8}, 16);
    // Without the end code, the data stops at the zero-length sub-block, after the pixels are
    // drawn.
    FirstImage(cut).lzw.endCode = false;
    gw::Bytes notGif = Picture(320, 200);
    notGif[0] = 'X';
    gw::Bytes aspect = Picture(320, 200);
    // Byte 12 is the aspect byte, the last of the 13 header bytes.
    aspect[12] = 49;
    gw::Bytes badBlock = Picture(320, 200);
    // The last byte is the trailer; replaced, it reads as the start of an unknown block behind a
    // good image.
    badBlock.back() = '?';
    struct Case {
        const char* name;
        gw::Bytes file;
        std::vector<std::string> modes;
    };
    // The size comes from the header before the signature is judged, so a file with all 13 bytes
    // gets mode 13 even when it is not a GIF. The 12-byte and empty files fail before that and log
    // just the text mode.
    const Case cases[] = {
        {"image data that ends early", gw::Encode(cut), {"13", "03"}},
        {"not a GIF", notGif, {"13", "03"}},
        {"aspect byte 49", aspect, {"13", "03"}},
        {"an unknown block", badBlock, {"13", "03"}},
        {"shorter than the header", {'G', 'I', 'F', '8', '9', 'a', 0x40, 0x01, 0xC8, 0x00, 0, 0}, {"03"}},
        {"empty", {}, {"03"}},
    };
    int files = OpenFileCount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(pc::machine::MachineConfig{});
        Write("BAD.GIF", c.file);
        std::string shown;
        uint16_t modeAtKey = 0;
        atKeyWait = [&] {
            shown = TextRow(1);
            modeAtKey = TheMachine().video.mode.load();
        };
        View("BAD     .GIF");
        EXPECT_EQ(shown, "Error while reading GIF file");
        // The text mode must be back before the wait, or the message could not be read.
        EXPECT_EQ(modeAtKey, 3);
        EXPECT_EQ(keyWaits, 1);
        EXPECT_EQ(EventsOf("mode"), c.modes);
        EXPECT_TRUE(Tones().empty());
        EXPECT_EQ(TheMachine().video.mode.load(), 3);
        EXPECT_EQ(OpenFileCount(), files);
    }
}

TEST_F(GifViewTest, SixteenColourModeWithoutTheVbe) {
    pc::machine::MachineConfig config;
    config.hasVesa = false;
    Start(config);
    gw::Gif gif;
    gif.width = 640;
    gif.height = 480;
    // Red rises while green falls and blue stays constant, so swapped channels or a wrong index
    // change the colour.
    for (int i = 0; i < 16; ++i)
        gif.globalTable.push_back({static_cast<uint8_t>(i * 17), static_cast<uint8_t>(255 - i * 17), 0x80});
    gw::Image image;
    image.width = 640;
    image.height = 480;
    image.pixels = Pixels(640, 480, [](int x, int y) { return (x / 40 + y / 30) % 16; });
    gif.blocks.push_back(image);
    Write("PIC.GIF", gw::Encode(gif));
    pc::machine::Picture picture;
    // Rendered through the machine's own picture output, because ScreenRow reads one byte per
    // pixel and the 16-colour mode keeps its pixels in planes.
    atKeyWait = [&] { pc::machine::RenderPicture(TheMachine(), picture); };
    View("PIC     .GIF");
    ASSERT_EQ(picture.width, 640);
    ASSERT_EQ(picture.height, 480);
    // Follows a colour through the DAC: eight bits are cut to six, then widened by repeating the
    // top two. 255 gives 63 and back 255, 17 gives 4 and then 16, and 0x80 gives 32 and then 130.
    auto six = [](int v) { int c = v >> 2; return static_cast<uint32_t>((c << 2) | (c >> 4)); };
    for (int y = 0; y < 480; y += 7) {
        // A step of 3 keeps the check short yet still meets all eight bit positions within a byte
        // of a plane.
        for (int x = 0; x < 640; x += 3) {
            const gw::Rgb& c = gif.globalTable[(x / 40 + y / 30) % 16];
            uint32_t expected = six(c.red) << 16 | six(c.green) << 8 | six(c.blue);
            ASSERT_EQ(picture.pixels[static_cast<size_t>(y) * 640 + x], expected) << x << "," << y;
        }
    }
}

}  // namespace
}  // namespace gif_test
