// The GIF reader against hand-made pictures: each recipe and the indices it must draw.
#include <utility>

#include "tests/gif/gif_test_support.h"

namespace gif_test {
namespace {

using viewer::GifResult;
using viewer::GifWork;

// Mixes x and y in wrapping 32-bit arithmetic and keeps the top byte, so the result lies in 0 to
// 255 and is the same on every call. Tests can therefore work out an expected pixel again instead
// of storing it, and the irregular values keep the repeated strings short, which fills the code
// table soon.
int Noise(int x, int y) {
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return static_cast<int>(h >> 24);
}

class GifReaderTest : public GifTest {};

// Pictures coded by the writer; every row must come back as it went in.
struct RoundTrip {
    const char* name;
    int tableEntries;
    int minCodeSize;  // 0: from the table
    uint16_t width, height;
    int (*rule)(int x, int y);
    gw::LzwOptions lzw;
    size_t subBlockSize;
    // Mode 0x13 shows 320 x 200; the 640 x 480 case needs 0x101, where 307200 bytes of pixels
    // spread over several 64 KB banks.
    uint16_t mode;
};

TEST_F(GifReaderTest, PicturesComeBackIndexForIndex) {
    // The rows with a code size above what the table needs move the clear and end codes up: size 8
    // for 2 colours puts them at 256 and 257 and starts with 9-bit codes, while size 11 puts the
    // clear code at 2048, so the first code already takes 12 bits. The lambdas capture nothing,
    // which is what lets them convert to the plain function pointer in rule.
    const RoundTrip cases[] = {
        {"1-bit table, code size 2", 2, 0, 17, 5, [](int x, int y) { return (x + y) & 1; }, {}, 255, 0x13},
        {"2-bit table", 4, 0, 31, 7, [](int x, int y) { return (x * y) & 3; }, {}, 255, 0x13},
        {"3-bit table", 8, 0, 40, 9, [](int x, int y) { return (x + 3 * y) % 8; }, {}, 255, 0x13},
        {"4-bit table", 16, 0, 64, 16, [](int x, int y) { return (x ^ y) & 15; }, {}, 255, 0x13},
        {"5-bit table", 32, 0, 50, 20, [](int x, int y) { return Noise(x, y) % 32; }, {}, 255, 0x13},
        {"6-bit table", 64, 0, 50, 20, [](int x, int y) { return Noise(x, y) % 64; }, {}, 255, 0x13},
        {"7-bit table", 128, 0, 50, 20, [](int x, int y) { return Noise(x, y) % 128; }, {}, 255, 0x13},
        {"8-bit table", 256, 0, 50, 20, Noise, {}, 255, 0x13},
        {"code size 5 for 4 colours", 4, 5, 33, 3, [](int x, int) { return x % 4; }, {}, 255, 0x13},
        {"code size 8 for 2 colours", 2, 8, 33, 3, [](int x, int) { return x % 2; }, {}, 255, 0x13},
        {"code size 11: 12-bit codes throughout", 256, 11, 60, 10, Noise, {}, 255, 0x13},
        {"width grows to 12 bits, table refilled", 256, 0, 320, 200, Noise, {}, 255, 0x13},
        {"clear code every 50 codes", 16, 0, 100, 40, [](int x, int y) { return Noise(x, y) % 16; }, {50, false, true}, 255, 0x13},
        {"full table, then codes without a clear", 256, 0, 320, 200, Noise, {0, true, true}, 255, 0x13},
        {"sub-blocks of one byte", 256, 0, 90, 30, Noise, {}, 1, 0x13},
        // Word loads that end a few bytes before a sub-block's end, then bytes one at a time.
        {"sub-blocks of 9 bytes", 256, 0, 90, 30, Noise, {}, 9, 0x13},
        {"sub-blocks of 13 bytes, 5-bit codes", 16, 0, 90, 30, [](int x, int y) { return Noise(x, y) % 16; }, {}, 13, 0x13},
        {"long runs: strings of many pixels", 4, 0, 320, 200, [](int x, int y) { return (x / 80 + y / 50) % 4; }, {}, 255, 0x13},
        {"several buffer fills, across banks", 256, 0, 640, 480, Noise, {}, 255, 0x101},
    };
    for (const RoundTrip& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh machine for each case, so that pixels left by the case before cannot make a row
        // match.
        Start(pc::machine::MachineConfig{});
        gw::Gif gif = OneImage(c.width, c.height, Pixels(c.width, c.height, c.rule), c.tableEntries);
        // These three replace what OneImage set and must be in place before Encode, which turns
        // them into the bytes of the file.
        FirstImage(gif).minCodeSize = c.minCodeSize;
        FirstImage(gif).lzw = c.lzw;
        FirstImage(gif).subBlockSize = c.subBlockSize;
        gw::Bytes file = gw::Encode(gif);
        ASSERT_EQ(Decode(file, c.mode), viewer::kGifOk);
        const gw::Bytes& pixels = FirstImage(gif).pixels;
        for (int y = 0; y < c.height; ++y) {
            // Row y of the stored picture runs from y * width up to (y + 1) * width; at width 17,
            // row 2 is bytes 34 to 50. Comparing row by row lets a failure name the first row that
            // differs.
            gw::Bytes expected(pixels.begin() + y * c.width, pixels.begin() + (y + 1) * c.width);
            ASSERT_EQ(ScreenRow(y, c.width), expected) << "row " << y;
        }
    }
}

TEST_F(GifReaderTest, FullTableStaysAt12BitsAndBigFilesAreReadInBlocks) {
    gw::Gif gif = OneImage(320, 200, Pixels(320, 200, Noise));
    FirstImage(gif).lzw.deferredClear = true;
    gw::Bytes file = gw::Encode(gif);
    // Guards the premise of the test: a file longer than two buffers cannot be read without
    // filling the buffer at least three times.
    ASSERT_GT(file.size(), 2 * viewer::kGifFileBufferBytes);
    ASSERT_EQ(Decode(file), viewer::kGifOk);
    // The reader's work area keeps its last state after the decode. With the clear code deferred,
    // the table ends full, and the width must have stopped at 12 bits although codes went on
    // coming.
    EXPECT_EQ(GifWork().codeSize, 12);
    EXPECT_EQ(GifWork().nextCode, viewer::kGifCodeTableSize);
    // The last row depends on the codes before it having been read at the right width, so it shows
    // that the stream stayed in step to its end.
    EXPECT_EQ(ScreenRow(199, 320), gw::Bytes(FirstImage(gif).pixels.end() - 320, FirstImage(gif).pixels.end()));
}

// Code streams made by hand, so that they do not rest on the writer's own coder.
struct Stream {
    const char* name;
    int minCodeSize;
    // The width is spelled out because the reader's own width moves with its table. At code size
    // 2, clear is 4, end is 5 and the first free code is 6; codes start at 3 bits and go to 4 once
    // nextCode reaches 8.
    std::vector<std::pair<unsigned, int>> codes;  // code, width
    uint16_t width, height;
    bool interlaced;
    GifResult result;
    std::vector<gw::Bytes> rows;  // screen rows from the top; the rest stay 0
    gw::Bytes afterEnd = {};      // bytes after the codes, in the same sub-block
};

TEST_F(GifReaderTest, HandMadeCodeStreams) {
    // The first case, traced: after the clear, code 2 draws 2 and adds nothing. Code 1 draws 1 and
    // adds 6 as "2 1". Code 7 is then equal to nextCode, so it stands for the previous string plus
    // its own first pixel, "1 1"; adding it brings nextCode to 8 and the width to 4. Code 6 draws
    // "2 1", and 5 ends the stream: 2 1 1 1 2 1. Right after a clear there is no previous string,
    // so there 6 is broken data even though it equals nextCode.
    const Stream cases[] = {
        {"a code equal to nextCode", 2, {{4, 3}, {2, 3}, {1, 3}, {7, 3}, {6, 4}, {5, 4}}, 6, 1, false,
         viewer::kGifOk, {{2, 1, 1, 1, 2, 1}}},
        {"a clear code mid-stream puts the width back to 3", 2,
         {{4, 3}, {1, 3}, {2, 3}, {3, 3}, {6, 4}, {4, 4}, {0, 3}, {5, 3}}, 6, 1, false, viewer::kGifOk,
         {{1, 2, 3, 1, 2, 0}}},
        {"a stream without a leading clear", 2, {{1, 3}, {2, 3}, {5, 3}}, 2, 1, false, viewer::kGifOk, {{1, 2}}},
        {"the end code first draws nothing", 2, {{4, 3}, {5, 3}}, 2, 1, false, viewer::kGifOk, {{0, 0}}},
        {"an undefined code right after a clear", 2, {{4, 3}, {6, 3}, {5, 3}}, 1, 3, false,
         viewer::kGifBrokenData, {{0}}},
        {"a code above nextCode; rows before it stay drawn", 2, {{4, 3}, {1, 3}, {7, 3}, {5, 3}}, 1, 3, false,
         viewer::kGifBrokenData, {{1}}},
        {"a partly filled row is not drawn", 2, {{4, 3}, {1, 3}, {2, 3}, {3, 3}, {5, 4}}, 2, 2, false,
         viewer::kGifOk, {{1, 2}, {0, 0}}},
        {"data below the picture goes on down the screen", 2, {{4, 3}, {1, 3}, {2, 3}, {3, 3}, {5, 4}}, 1, 1,
         false, viewer::kGifOk, {{1}, {2}, {3}}},
        {"interlaced data past the last pass is dropped", 2,
         {{4, 3}, {1, 3}, {2, 3}, {3, 3}, {1, 4}, {1, 4}, {5, 4}}, 1, 3, true, viewer::kGifOk,
         {{1}, {3}, {2}, {0}, {0}}},
        {"the rest of the end code's sub-block is skipped", 2, {{4, 3}, {1, 3}, {5, 3}}, 1, 1, false,
         viewer::kGifOk, {{1}}, {0x00, 'x'}},
        {"width 0 draws nothing", 2, {{4, 3}, {1, 3}, {2, 3}, {5, 3}}, 0, 2, false, viewer::kGifOk, {{0}, {0}}},
    };
    for (const Stream& c : cases) {
        SCOPED_TRACE(c.name);
        Start(pc::machine::MachineConfig{});
        gw::CodeStream stream;
        for (auto [code, width] : c.codes) stream.Put(code, width);
        gw::Gif gif = OneImage(c.width, c.height, {}, 4);
        gw::Image& image = FirstImage(gif);
        image.minCodeSize = c.minCodeSize;
        image.interlaced = c.interlaced;
        // The stream goes into the file as given, which is why OneImage gets no pixels above; the
        // width and height still go into the descriptor.
        image.rawData = true;
        image.data = stream.Finish();
        // Added before Encode so that they share the sub-block with the end code. In the case that
        // uses them, a reader that went straight on from the end code would take 0x00 as the
        // terminator and 'x' as an unknown block.
        image.data.insert(image.data.end(), c.afterEnd.begin(), c.afterEnd.end());
        ASSERT_EQ(Decode(gw::Encode(gif)), c.result);
        for (size_t y = 0; y < c.rows.size(); ++y)
            EXPECT_EQ(ScreenRow(static_cast<int>(y), static_cast<int>(c.rows[y].size())), c.rows[y]) << "row " << y;
        // The row under the last one listed must still be 0. Three rows listed means screen row 3
        // is checked, and 8 pixels are more than the widest picture here has.
        size_t drawnRows = std::max<size_t>(c.rows.size(), 1);
        EXPECT_EQ(ScreenRow(static_cast<int>(drawnRows), 8), gw::Bytes(8, 0));
    }
}

TEST_F(GifReaderTest, InterlacedRowsFillThePicture) {
    // 8 rows use all four passes. 3 rows leave the second pass, which starts at row 4, without a
    // row, and 1 row leaves the first pass alone. 13 rows make the first two passes take two rows
    // each: 0 and 8, then 4 and 12.
    for (uint16_t height : {8, 3, 1, 13}) {
        SCOPED_TRACE(height);
        Start(pc::machine::MachineConfig{});
        // Row r is all r + 1, so each screen row tells which stored row landed on it.
        gw::Gif gif = OneImage(5, height, Pixels(5, height, [](int, int y) { return y + 1; }), 16);
        FirstImage(gif).interlaced = true;
        ASSERT_EQ(Decode(gw::Encode(gif)), viewer::kGifOk);
        for (int y = 0; y < height; ++y) EXPECT_EQ(ScreenRow(y, 5), gw::Bytes(5, static_cast<uint8_t>(y + 1)));
        // The row just below the picture must stay empty, so a pass that runs one step too far
        // shows up here.
        EXPECT_EQ(ScreenRow(height, 5), gw::Bytes(5, 0));
    }
}

// Here the pass order is written out and the rows are coded in stored order. The test above gets
// its order from the writer, so a mistake shared by writer and reader would pass there but not
// here.
TEST_F(GifReaderTest, InterlacedPassesComeInTheirOrder) {
    struct Case {
        uint16_t height;
        std::vector<int> order;
    };
    // For 8 rows the passes are 0, then 4, then 2 and 6, then the odd rows. For 3 rows the pass
    // that starts at 4 is empty, so row 2 follows row 0 directly.
    const Case cases[] = {{8, {0, 4, 2, 6, 1, 3, 5, 7}}, {3, {0, 2, 1}}};
    for (const Case& c : cases) {
        for (size_t stored = 1; stored <= c.order.size(); ++stored) {
            SCOPED_TRACE(testing::Message() << c.height << " rows, " << stored << " stored");
            Start(pc::machine::MachineConfig{});
            // Only the first rows of the stream arrive: they must land on the first rows of
            // the pass order, and no other row may be touched.
            gw::Bytes data = Pixels(4, static_cast<int>(stored), [](int, int y) { return y + 1; });
            gw::Gif gif = OneImage(4, c.height, {}, 16);
            gw::Image& image = FirstImage(gif);
            image.interlaced = true;
            image.rawData = true;
            image.minCodeSize = 4;
            // The code size given to the coder must equal minCodeSize above, since the reader
            // takes the clear code and the first width from that byte.
            image.data = gw::LzwEncode(data, 4);
            ASSERT_EQ(Decode(gw::Encode(gif)), viewer::kGifOk);
            for (size_t k = 0; k < c.order.size(); ++k) {
                // Stored row k holds k + 1, which is never 0, so a drawn row differs from an
                // untouched one. With 3 of 8 rows stored, screen rows 0, 4 and 2 hold 1, 2 and 3
                // and the other five hold 0.
                uint8_t expected = k < stored ? static_cast<uint8_t>(k + 1) : 0;
                EXPECT_EQ(ScreenRow(c.order[k], 4), gw::Bytes(4, expected)) << "screen row " << c.order[k];
            }
        }
    }
}

TEST_F(GifReaderTest, ImagesShareThePaletteAndStartTopLeft) {
    // The indices run from 20 to 31, clear of the 3 and 15 that the second image draws, so each
    // pixel tells which image it came from.
    gw::Gif gif = OneImage(6, 2, Pixels(6, 2, [](int x, int y) { return 20 + x + y * 6; }));
    gif.blocks.push_back(gw::SecondImageWithLocalTable());
    ASSERT_EQ(Decode(gw::Encode(gif)), viewer::kGifOk);
    // The second image covers the first two pixels, 20 and 21; the rest of the first image has to
    // remain.
    EXPECT_EQ(ScreenRow(0, 6), (gw::Bytes{3, 15, 22, 23, 24, 25}));
    EXPECT_EQ(ScreenRow(1, 6), (gw::Bytes{26, 27, 28, 29, 30, 31}));
    const auto& dac = TheMachine().dac.rgb;
    for (int i = 0; i < 256; ++i) {
        SCOPED_TRACE(i);
        // The local table recolours the first image too; entries past it keep the global grey.
        uint8_t red = i < 16 ? static_cast<uint8_t>(i * 16 >> 2) : static_cast<uint8_t>(i >> 2);
        // The DAC takes six bits, hence the shift by 2. Entry 15 comes from the local table as
        // 240, 0, 0 and loads as 60, 0, 0; entry 16 is still global grey and loads as 4, 4, 4.
        uint8_t rest = i < 16 ? 0 : static_cast<uint8_t>(i >> 2);
        EXPECT_EQ(pc::machine::Load(dac[i * 3]), red);
        EXPECT_EQ(pc::machine::Load(dac[i * 3 + 1]), rest);
        EXPECT_EQ(pc::machine::Load(dac[i * 3 + 2]), rest);
    }
    // Each image loads the whole palette of 256 entries from 0, even the one whose local table has
    // 16.
    EXPECT_EQ(EventsOf("dac"), (std::vector<std::string>{"256 0", "256 0"}));
}

TEST_F(GifReaderTest, EveryDecodeStartsFromAZeroedWorkArea) {
    gw::Gif bright = OneImage(2, 1, {255, 255});
    bright.globalTable.assign(256, gw::Rgb{255, 255, 255});
    // No Start comes between the two decodes: what the first leaves in the work area must be there
    // for the second to meet.
    ASSERT_EQ(Decode(gw::Encode(bright)), viewer::kGifOk);
    ASSERT_EQ(Decode(gw::Encode(OneImage(2, 1, {0, 1}, 2))), viewer::kGifOk);
    const auto& dac = TheMachine().dac.rgb;
    EXPECT_EQ(pc::machine::Load(dac[1 * 3]), 63);
    // The second file has two colours, black and white, so from entry 2 on, which starts at byte
    // 6, a palette kept from the first decode would show 63.
    for (int i = 2 * 3; i < 768; ++i) ASSERT_EQ(pc::machine::Load(dac[i]), 0) << "DAC byte " << i;
}

TEST_F(GifReaderTest, ExtensionsOfEveryKindChangeNothing) {
    gw::Gif gif = OneImage(4, 1, {5, 6, 7, 5});
    gw::Extension control{0xF9, {{0x01, 0x00, 0x00, 5}}};  // index 5 transparent
    gw::Extension comment{0xFE, {{'m', 'a', 'd', 'e'}, {' ', 'h', 'e', 'r', 'e'}}};
    gw::Extension plainText{0x01, {gw::Bytes(12, 1), {'h', 'i'}}};
    gw::Extension application{0xFF, {{'Z', 'E', 'N', 'T', 'O', 'A', 'P', 'P', '1', '.', '0'}, {1, 0, 0}}};
    gw::Extension unknown{0x42, {}};
    // Extensions stand both before the first image and between the two, so skipping has to work in
    // either place and leave the reader at the start of the next block.
    gif.blocks.insert(gif.blocks.begin(), {application, comment, control});
    gw::Image second;
    second.width = 1;
    second.height = 1;
    second.pixels = {9};
    gif.blocks.push_back(plainText);
    gif.blocks.push_back(unknown);
    gif.blocks.push_back(control);
    gif.blocks.push_back(second);
    ASSERT_EQ(Decode(gw::Encode(gif)), viewer::kGifOk);
    // The second image puts 9 over the first pixel. The last pixel has index 5, which the control
    // extension marks as transparent; it is drawn all the same, otherwise it would still be 0.
    EXPECT_EQ(ScreenRow(0, 4), (gw::Bytes{9, 6, 7, 5}));
}

TEST_F(GifReaderTest, HeaderAndBlockRules) {
    struct Case {
        const char* name;
        void (*change)(gw::Gif&);
        GifResult result;
        // Separate from result, because a file can fail after its image is already on the screen,
        // as with an unknown block behind it.
        bool drawn;
    };
    // The code sizes here border on what is accepted: 2 and 11 decode in the tests above, while 1
    // and 12 are refused before a pixel is drawn. A file that stops where a block could start
    // counts as ended, so a missing trailer is no error.
    const Case cases[] = {
        {"GIF87a", [](gw::Gif& g) { g.signature = "GIF87a"; }, viewer::kGifOk, true},
        {"only the first byte of the signature counts", [](gw::Gif& g) { g.signature = "G\x01?x9!"; },
         viewer::kGifOk, true},
        {"first byte not G", [](gw::Gif& g) { g.signature = "gIF89a"; }, viewer::kGifNotGif, false},
        {"aspect 49", [](gw::Gif& g) { g.aspect = 49; }, viewer::kGifBadBlock, false},
        {"unknown block", [](gw::Gif& g) { g.blocks.push_back(gw::Raw{{'x'}}); }, viewer::kGifBadBlock, true},
        {"no trailer", [](gw::Gif& g) { g.trailer = false; }, viewer::kGifOk, true},
        {"no colour table at all", [](gw::Gif& g) { g.globalTable.clear(); }, viewer::kGifOk, true},
        {"code size 0", [](gw::Gif& g) { FirstImage(g).codeSizeByte = 0; }, viewer::kGifBrokenData, false},
        {"code size 1", [](gw::Gif& g) { FirstImage(g).codeSizeByte = 1; }, viewer::kGifBrokenData, false},
        {"code size 12", [](gw::Gif& g) { FirstImage(g).codeSizeByte = 12; }, viewer::kGifBrokenData, false},
        {"code size 255", [](gw::Gif& g) { FirstImage(g).codeSizeByte = 255; }, viewer::kGifBrokenData, false},
        {"a zero-length sub-block before the end code",
         [](gw::Gif& g) { FirstImage(g).lzw.endCode = false; }, viewer::kGifBrokenData, true},
        {"an image of no width: its codes are read, nothing is drawn",
         [](gw::Gif& g) { FirstImage(g).width = 0; }, viewer::kGifOk, false},
    };
    // The count includes the directory entries and the descriptor opened for counting, so only a
    // comparison with a later count means anything.
    int files = OpenFileCount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(pc::machine::MachineConfig{});
        gw::Gif gif = OneImage(3, 1, {1, 2, 3});
        c.change(gif);
        EXPECT_EQ(Decode(gw::Encode(gif)), c.result);
        EXPECT_EQ(ScreenRow(0, 3), c.drawn ? (gw::Bytes{1, 2, 3}) : gw::Bytes(3, 0));
        EXPECT_EQ(OpenFileCount(), files);
    }
}

TEST_F(GifReaderTest, MissingAndEmptyFiles) {
    ASSERT_TRUE(viewer::SetVideoMode(0x13));
    EXPECT_EQ(viewer::DecodeGif("NONE.GIF", fileBuffer), viewer::kGifOpenFailed);
    // An empty file does open, so it fails at the signature and not with kGifOpenFailed.
    EXPECT_EQ(Decode({}), viewer::kGifNotGif);
}

TEST_F(GifReaderTest, FilesCutShortAnywhere) {
    gw::Gif gif = OneImage(4, 2, {1, 2, 3, 0, 3, 2, 1, 0}, 4);
    gif.blocks.insert(gif.blocks.begin(), gw::Extension{0xF9, {{0, 0, 0, 0}}});
    const gw::Bytes whole = gw::Encode(gif);
    // 13 header bytes, 12 table bytes, 8 extension bytes, 10 descriptor bytes, the code size.
    struct Cut {
        const char* name;
        size_t length;
        GifResult result;
    };
    // Offsets follow from the sizes above: the table is bytes 13 to 24, the extension 25 to 32,
    // the descriptor 33 to 42, and the code size is byte 43. A length of 43 therefore ends just
    // before it, and 46 keeps the code size, a sub-block length and one data byte.
    const Cut cuts[] = {
        {"inside the logical screen descriptor", 11, viewer::kGifBadBlock},
        {"inside the global table", 20, viewer::kGifBrokenData},
        {"inside an extension", 29, viewer::kGifOk},
        {"inside the image descriptor", 37, viewer::kGifBrokenData},
        {"before the code size", 43, viewer::kGifBrokenData},
        {"inside the image data", 46, viewer::kGifBrokenData},
        {"before the trailer", whole.size() - 1, viewer::kGifOk},
    };
    int files = OpenFileCount();
    for (const Cut& c : cuts) {
        SCOPED_TRACE(c.name);
        Start(pc::machine::MachineConfig{});
        // Checked before the copy below, as a length past the end would make its iterator range
        // invalid.
        ASSERT_LT(c.length, whole.size());
        EXPECT_EQ(Decode(gw::Bytes(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(c.length))), c.result);
        EXPECT_EQ(OpenFileCount(), files);
    }
}

TEST_F(GifReaderTest, WideImagesAreCutAtTheScreenEdge) {
    // Wider than the row buffer: each row still starts with its own first pixels.
    auto rule = [](int x, int y) { return (x + 7 * y) % 251; };
    // Row y starts at 7 * y, so the three rows begin with 0, 7 and 14. The period of 251 divides
    // no power of two: pixels taken 2048 places too late would be off by 2048 % 251 = 40 and not
    // match by chance.
    gw::Gif gif = OneImage(3000, 3, Pixels(3000, 3, rule));
    ASSERT_EQ(Decode(gw::Encode(gif)), viewer::kGifOk);
    for (int y = 0; y < 3; ++y) EXPECT_EQ(ScreenRow(y, 320), Pixels(320, 1, [&](int x, int) { return rule(x, y); }));
    // The 2680 pixels cut from each row must not run on into the rows below.
    EXPECT_EQ(ScreenRow(3, 320), gw::Bytes(320, 0));
}

// Found by the fuzzer: a decode took the window to be at bank 0, where only a fresh mode
// puts it, so a second decode in the same mode wrote its top rows into the last bank.
TEST_F(GifReaderTest, ADecodePlacesTheWindowItself) {
    ASSERT_EQ(Decode(gw::Encode(OneImage(640, 480, Pixels(640, 480, Noise))), 0x101), viewer::kGifOk);
    // The precondition for the rest: the last row starts at 479 * 640 = 306560, which lies in bank
    // 4, so the window is left away from bank 0.
    ASSERT_EQ(TheMachine().video.bank.load(), 4);
    gw::Gif second = OneImage(4, 1, {9, 8, 7, 6});
    Write("PIC.GIF", gw::Encode(second));
    // Called directly because Decode would set the mode again and so put the window back at bank
    // 0.
    ASSERT_EQ(viewer::DecodeGif("PIC.GIF", fileBuffer), viewer::kGifOk);
    // With the window still at bank 4, these pixels would land at 262144, which is row 409, column
    // 384.
    EXPECT_EQ(ScreenRow(0, 4), (gw::Bytes{9, 8, 7, 6}));
    EXPECT_EQ(ScreenRow(479, 640), Pixels(640, 1, [](int x, int) { return Noise(x, 479); }));
}

TEST_F(GifReaderTest, BackgroundIndexSetsTheBorder) {
    gw::Gif gif = OneImage(2, 1, {1, 1});
    gif.backgroundIndex = 7;
    ASSERT_EQ(Decode(gw::Encode(gif)), viewer::kGifOk);
    EXPECT_EQ(TheMachine().video.overscan.load(), 7);
    // One border event, so the index is set a single time during the decode.
    EXPECT_EQ(EventsOf("border"), std::vector<std::string>{"7"});
}

}  // namespace
}  // namespace gif_test
