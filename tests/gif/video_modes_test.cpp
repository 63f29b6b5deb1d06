// Mode records, the row writer with its bank window, the palette load and the border.
#include "tests/gif/gif_test_support.h"

namespace gif_test {
namespace {

using pc::machine::Load;
using viewer::VideoModes;

class VideoModesTest : public MachineTest {};

// The machine the fixture starts with has the VBE; the second one is started without it, and the
// answer must change with it.
TEST_F(VideoModesTest, VesaPresentFollowsTheMachine) {
    EXPECT_TRUE(viewer::VesaPresent());
    pc::machine::MachineConfig config;
    config.hasVesa = false;
    Start(config);
    EXPECT_FALSE(viewer::VesaPresent());
}

TEST_F(VideoModesTest, ModeRecords) {
    struct Case {
        uint16_t mode;
        bool set;
        uint16_t x, y, bytesPerLine, segment;
        uint8_t bitsPerPixel, memoryModel, banked;
        const char* logged;
    };
    // Bytes per line follow the layout: two per character cell in text (80 * 2 = 160), one bit per
    // pixel in each plane (640 / 8 = 80), one byte per pixel in the packed modes. The three VBE
    // modes alone are banked.
    const Case cases[] = {
        {0x01, true, 80, 25, 160, 0xB800, 4, 0, 0, "01"},
        {0x02, true, 80, 25, 160, 0xB800, 4, 0, 0, "02"},
        {0x03, true, 80, 25, 160, 0xB800, 4, 0, 0, "03"},
        {0x07, true, 80, 25, 160, 0xB000, 1, 0, 0, "07"},
        {0x0D, true, 320, 200, 40, 0xA000, 4, 3, 0, "0D"},
        {0x0E, true, 640, 200, 80, 0xA000, 4, 3, 0, "0E"},
        {0x10, true, 640, 350, 80, 0xA000, 4, 3, 0, "10"},
        {0x12, true, 640, 480, 80, 0xA000, 4, 3, 0, "12"},
        {0x13, true, 320, 200, 320, 0xA000, 8, 4, 0, "13"},
        {0x101, true, 640, 480, 640, 0xA000, 8, 4, 1, "101"},
        {0x103, true, 800, 600, 800, 0xA000, 8, 4, 1, "103"},
        {0x105, true, 1024, 768, 1024, 0xA000, 8, 4, 1, "105"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logged);
        // A new start for each mode empties the log, so the single event expected below belongs to
        // this case.
        Start(pc::machine::MachineConfig{});
        ASSERT_EQ(viewer::SetVideoMode(c.mode), c.set);
        const pc::VbeModeInfo& info = VideoModes().modeInfo;
        EXPECT_EQ(info.xResolution, c.x);
        EXPECT_EQ(info.yResolution, c.y);
        EXPECT_EQ(info.bytesPerScanLine, c.bytesPerLine);
        EXPECT_EQ(info.winASegment, c.segment);
        EXPECT_EQ(info.bitsPerPixel, c.bitsPerPixel);
        EXPECT_EQ(info.memoryModel, c.memoryModel);
        // The granularity is 64 in the unbanked records too.
        EXPECT_EQ(info.winGranularityKb, 64);
        EXPECT_EQ(VideoModes().bankedMode, c.banked);
        EXPECT_EQ(Events("mode"), std::vector<std::string>{c.logged});
    }
}

TEST_F(VideoModesTest, RefusedModes) {
    // Mode 13h fills the record with known values, so the checks after a refusal can tell a kept
    // record from a changed one.
    ASSERT_TRUE(viewer::SetVideoMode(0x13));
    // A standard mode the record does not know is set all the same, but reported false.
    EXPECT_FALSE(viewer::SetVideoMode(0x04));
    // After this false the card and the record disagree: the card is in mode 04h while the record
    // still describes 13h. A false result therefore does not mean that the screen is unchanged.
    EXPECT_EQ(TheMachine().video.mode.load(), 0x04);
    EXPECT_EQ(VideoModes().modeInfo.xResolution, 320);

    pc::machine::MachineConfig config;
    config.hasVesa = false;
    Start(config);
    ASSERT_TRUE(viewer::SetVideoMode(0x13));
    // Without the VBE the screen and the record stay as they were.
    EXPECT_FALSE(viewer::SetVideoMode(0x101));
    EXPECT_EQ(TheMachine().video.mode.load(), 0x13);
    EXPECT_EQ(VideoModes().modeInfo.xResolution, 320);
    // The refused 101h leaves no event; just the earlier 13h is logged.
    EXPECT_EQ(Events("mode"), std::vector<std::string>{"13"});
}

// Bytes rise by 7 and wrap at 256: Ramp(3, 1) is 1, 8, 15. Seeds less than 256 apart give rows
// that differ in every byte, so a neighbour's row cannot pass for the right one.
gw::Bytes Ramp(size_t n, int seed) {
    gw::Bytes row(n);
    for (size_t i = 0; i < n; ++i) row[i] = static_cast<uint8_t>(i * 7 + seed);
    return row;
}

TEST_F(VideoModesTest, RowsCrossingIntoTheNextBank) {
    ASSERT_TRUE(viewer::SetVideoMode(0x101));
    const auto& v = TheMachine().video;
    // Row 102 starts at offset 65280 of bank 0: 256 pixels there, the rest in bank 1.
    gw::Bytes row102 = Ramp(640, 1);
    viewer::PutRow(102, row102.data(), 640);
    EXPECT_EQ(ScreenRow(102, 640), row102);
    // The window stays on bank 1 after the split row, and currentBank must agree with the card, or
    // a later row could go to the wrong bank.
    EXPECT_EQ(v.bank.load(), 1);
    EXPECT_EQ(viewer::GifWork().currentBank, 1);
    // The last byte of row 101 and the first of row 103 show that the split row spilled over
    // neither end.
    EXPECT_EQ(Load(v.vram[102 * 640 - 1]), 0);
    EXPECT_EQ(Load(v.vram[103 * 640]), 0);

    gw::Bytes row103 = Ramp(640, 2);
    viewer::PutRow(103, row103.data(), 640);
    // Row 103 starts at 103 * 640 = 65920, which is 384 bytes into bank 1, where the split row
    // ended.
    EXPECT_EQ(Load(v.vram[65536 + 384]), row103[0]);
    EXPECT_EQ(ScreenRow(103, 640), row103);

    // Back to bank 0 and far out to the last bank of the screen.
    gw::Bytes row0 = Ramp(640, 3), row479 = Ramp(640, 4);
    // Going back matters as much as going on: the window must move down from bank 1 to 0, then
    // jump to 4, since 479 * 640 = 306560 lies between 4 * 65536 and 5 * 65536.
    viewer::PutRow(0, row0.data(), 640);
    EXPECT_EQ(v.bank.load(), 0);
    viewer::PutRow(479, row479.data(), 640);
    EXPECT_EQ(v.bank.load(), 4);
    EXPECT_EQ(ScreenRow(0, 640), row0);
    EXPECT_EQ(ScreenRow(479, 640), row479);
}

TEST_F(VideoModesTest, EveryRowOfEveryVbeModeLandsInPlace) {
    for (uint16_t mode : {0x101, 0x103, 0x105}) {
        SCOPED_TRACE(mode);
        Start(pc::machine::MachineConfig{});
        ASSERT_TRUE(viewer::SetVideoMode(mode));
        const pc::VbeModeInfo& info = VideoModes().modeInfo;
        // All rows are written before the first is read back, so a row that lands on an earlier
        // one is caught. The widths cross banks differently: 800-byte rows first split in row 81
        // after 736 bytes, while 1024-byte rows fit a bank exactly, 64 to each.
        for (int y = 0; y < info.yResolution; ++y) {
            gw::Bytes row = Ramp(info.xResolution, y);
            viewer::PutRow(static_cast<uint16_t>(y), row.data(), info.xResolution);
        }
        for (int y = 0; y < info.yResolution; ++y) ASSERT_EQ(ScreenRow(y, info.xResolution), Ramp(info.xResolution, y)) << y;
    }
}

TEST_F(VideoModesTest, WindowPositionInGranularityUnits) {
    struct Case {
        uint16_t granularityKb, bank, position;
    };
    // The position is the 64 KB bank times 64 over the granularity: bank 3 at 16 KB gives 3 * 64 /
    // 16 = 12.
    const Case cases[] = {{64, 3, 3}, {32, 3, 6}, {16, 3, 12}, {16, 1, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.granularityKb);
        Start(pc::machine::MachineConfig{});
        ASSERT_TRUE(viewer::SetVideoMode(0x101));
        // SetVideoMode fills the record, so the change has to come after it.
        VideoModes().modeInfo.winGranularityKb = c.granularityKb;
        uint8_t pixel = 9;
        // The division gives the row in which the bank begins, and adding 1 gives the first row
        // that lies past the boundary: for bank 3, 196608 / 640 = 307, and row 308 starts 512
        // bytes into the bank. One pixel is enough to move the window.
        viewer::PutRow(static_cast<uint16_t>(c.bank * 65536 / 640 + 1), &pixel, 1);
        EXPECT_EQ(TheMachine().video.bank.load(), c.position);
    }
}

TEST_F(VideoModesTest, WithoutAWindowFunctionTheInterruptMovesTheWindow) {
    ASSERT_TRUE(viewer::SetVideoMode(0x101));
    // A zero pointer leaves no function to call, so PutRow has to move the window another way. Row
    // 200 starts at 128000 and ends before 131072, so it needs bank 1 alone.
    VideoModes().modeInfo.winFuncPtr = 0;
    gw::Bytes row = Ramp(640, 5);
    viewer::PutRow(200, row.data(), 640);
    EXPECT_EQ(TheMachine().video.bank.load(), 200 * 640 / 65536);
    EXPECT_EQ(ScreenRow(200, 640), row);
}

TEST_F(VideoModesTest, StandardModesCutRowsAndNeverMoveTheWindow) {
    ASSERT_TRUE(viewer::SetVideoMode(0x13));
    const auto& v = TheMachine().video;
    gw::Bytes wide = Ramp(1000, 5);
    // The row is wider than the screen: 320 bytes are to be kept, and the other 680 must not run
    // on into row 11.
    viewer::PutRow(10, wide.data(), 1000);
    EXPECT_EQ(ScreenRow(10, 320), gw::Bytes(wide.begin(), wide.begin() + 320));
    EXPECT_EQ(Load(v.vram[11 * 320]), 0);
    viewer::PutRow(199, wide.data(), 1000);
    EXPECT_EQ(ScreenRow(199, 320), gw::Bytes(wide.begin(), wide.begin() + 320));
    // Rows from 200 on are dropped. The screen ends at 320 * 200 = 64000; the range checked also
    // holds 65216, where the offset of row 65535 would land if it were cut to 16 bits.
    viewer::PutRow(200, wide.data(), 1000);
    viewer::PutRow(65535, wide.data(), 1000);
    for (size_t at = 64000; at < 70000; ++at) ASSERT_EQ(Load(v.vram[at]), 0) << at;
    // A width of 0 writes nothing.
    viewer::PutRow(11, wide.data(), 0);
    EXPECT_EQ(Load(v.vram[11 * 320]), 0);
    EXPECT_EQ(v.bank.load(), 0);
}

TEST_F(VideoModesTest, LoadPaletteConvertsOnlyTheNewEntries) {
    ASSERT_TRUE(viewer::SetVideoMode(0x13));
    auto& palette = viewer::GifWork().paletteBuffer;
    const auto& dac = TheMachine().dac.rgb;
    std::vector<uint8_t> before;
    for (const auto& b : dac) before.push_back(Load(b));
    // A count of 0 leaves the DAC alone and logs no load.
    viewer::LoadPalette(0);
    for (size_t i = 0; i < 768; ++i) ASSERT_EQ(Load(dac[i]), before[i]);
    EXPECT_TRUE(Events("dac").empty());

    for (size_t i = 0; i < 768; ++i) palette[i] = static_cast<uint8_t>(i % 256);
    viewer::LoadPalette(256);
    // Sixteen new entries, 48 bytes, go in as eight-bit values over a buffer whose other bytes are
    // already six-bit.
    for (size_t i = 0; i < 48; ++i) palette[i] = 200;
    viewer::LoadPalette(16);
    for (size_t i = 0; i < 768; ++i) {
        // LoadPalette converts in place, so the old entries must not be shifted again: byte 100
        // holds 25 after the first load, and a second shift would make it 6. The new bytes become
        // 200 >> 2 = 50.
        uint8_t expected = i < 48 ? 200 >> 2 : static_cast<uint8_t>((i % 256) >> 2);
        ASSERT_EQ(Load(dac[i]), expected) << "DAC byte " << i;
        ASSERT_EQ(palette[i], expected);
    }
    // The second load converts 16 entries but still sends all 256 to the DAC.
    EXPECT_EQ(Events("dac"), (std::vector<std::string>{"256 0", "256 0"}));
}

TEST_F(VideoModesTest, SetBorderColour) {
    viewer::SetBorderColour(5);
    EXPECT_EQ(TheMachine().video.overscan.load(), 5);
    EXPECT_EQ(Events("border"), std::vector<std::string>{"5"});
}

// The colour a 16-colour mode shows at a pixel: the four plane bits through the attribute
// register to the DAC.
std::array<int, 3> PlanarColour(int x, int y) {
    const auto& m = TheMachine();
    // A line takes 80 bytes in each plane, with eight pixels to a byte.
    size_t at = static_cast<size_t>(y) * 80 + x / 8;
    int value = 0;
    // The planes lie 65536 bytes apart in vram, and plane p gives bit p of the value. The leftmost
    // pixel is bit 7, so x = 10 is bit 5 of byte 1.
    for (int p = 0; p < 4; ++p) value |= ((Load(m.video.vram[p * 65536 + at]) >> (7 - x % 8)) & 1) << p;
    int dacIndex = Load(m.video.attrPalette[value]);
    return {Load(m.dac.rgb[dacIndex * 3]), Load(m.dac.rgb[dacIndex * 3 + 1]), Load(m.dac.rgb[dacIndex * 3 + 2])};
}

TEST_F(VideoModesTest, SixteenColourModeShowsSmallTablesExactly) {
    ASSERT_TRUE(viewer::SetVideoMode(0x12));
    auto& palette = viewer::GifWork().paletteBuffer;
    for (int i = 0; i < 16; ++i) {
        palette[i * 3] = static_cast<uint8_t>(i * 16);
        palette[i * 3 + 1] = static_cast<uint8_t>(255 - i * 16);
        palette[i * 3 + 2] = static_cast<uint8_t>(i * 8);
    }
    viewer::LoadPalette(16);
    gw::Bytes row(1000);
    // The x / 16 term shifts the pattern at each group of 16 pixels, so a group written in the
    // wrong place shows.
    for (size_t x = 0; x < row.size(); ++x) row[x] = static_cast<uint8_t>((x * 5 + x / 16) % 16);
    // Row 479 is the last on the screen and is cut from 1000 to 640 pixels; row 480 is past it.
    viewer::PutRow(479, row.data(), 1000);
    viewer::PutRow(480, row.data(), 1000);
    for (int x = 0; x < 640; ++x) {
        int i = row[x];
        // The expected colour is worked out from the index again, because the buffer no longer
        // holds the eight-bit values. Index 3 gives 48, 207 and 24, and so 12, 51 and 6.
        std::array<int, 3> expected{i * 16 >> 2, (255 - i * 16) >> 2, i * 8 >> 2};
        ASSERT_EQ(PlanarColour(x, 479), expected) << "x " << x;
    }
    EXPECT_EQ(PlanarColour(0, 478), PlanarColour(1, 478));  // untouched rows stay colour 0
    // The map mask must select all four planes again after the row, or later writes would reach
    // just some of them.
    EXPECT_EQ(pc::machine::Load(TheMachine().video.mapMask), 0x0F);
}

TEST_F(VideoModesTest, SixteenColourModeShowsLargeTablesNearly) {
    ASSERT_TRUE(viewer::SetVideoMode(0x12));
    auto& palette = viewer::GifWork().paletteBuffer;
    // A grey ramp and a red ramp: every index must come out close to its own colour.
    for (int i = 0; i < 256; ++i) {
        // Each ramp has 128 steps of 2, from 0 to 254: index 72 is the grey 144 and index 200 the
        // red 144.
        auto v = static_cast<uint8_t>((i % 128) * 2);
        palette[i * 3] = v;
        palette[i * 3 + 1] = i < 128 ? v : 0;
        palette[i * 3 + 2] = i < 128 ? v : 0;
    }
    viewer::LoadPalette(256);
    gw::Bytes row(256);
    // Each pixel carries its own x as index, so PlanarColour(i, 0) is the colour shown for entry
    // i.
    for (int i = 0; i < 256; ++i) row[i] = static_cast<uint8_t>(i);
    viewer::PutRow(0, row.data(), 256);
    for (int i = 0; i < 256; ++i) {
        std::array<int, 3> shown = PlanarColour(i, 0);
        // Sixteen colours must stand for 256, so a distance of 6 on the DAC's scale of 0 to 63 is
        // allowed. The buffer is on that scale too after the load: index 200 has red 144 >> 2 =
        // 36, so 30 to 42 passes.
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(shown[c], palette[i * 3 + c], 6) << "index " << i << " component " << c;
    }
}

}  // namespace
}  // namespace gif_test
