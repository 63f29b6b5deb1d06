// The DAC ports, the retrace bit, the video BIOS and the VBE bank window.
#include "platform/palette.h"
#include "platform/timer.h"
#include "platform/video.h"
#include "tests/support/machine_fixture.h"

namespace {

using Vga = MachineTest;
using pc::machine::Load;

TEST_F(Vga, DacIndexAdvancesAfterEachBlueAndKeepsSixBits) {
    pc::OutPort(pc::kDacWriteIndex, 254);
    for (uint8_t v : {255, 64, 1, 10, 20, 30, 7, 8, 9}) pc::OutPort(pc::kDacData, v);
    // Entry 254: 255 -> 63, 64 -> 0, 1; entry 255: 10, 20, 30; then the index wraps to 0.
    EXPECT_EQ(Load(M().dac.rgb[254 * 3]), 63);
    EXPECT_EQ(Load(M().dac.rgb[254 * 3 + 1]), 0);
    EXPECT_EQ(Load(M().dac.rgb[255 * 3 + 2]), 30);
    EXPECT_EQ(Load(M().dac.rgb[0]), 7);

    pc::OutPort(pc::kDacReadIndex, 254);
    uint8_t read[6];
    for (uint8_t& b : read) b = pc::InPort(pc::kDacData);
    EXPECT_EQ(std::vector<uint8_t>(read, read + 6), (std::vector<uint8_t>{63, 0, 1, 10, 20, 30}));
}

TEST_F(Vga, DacBurstIsLoggedOnce) {
    pc::OutPort(pc::kDacWriteIndex, 16);
    for (int i = 0; i < 48; ++i) pc::OutPort(pc::kDacData, 1);
    pc::Delay(1);
    EXPECT_EQ(Events(), std::vector<std::string>{"dac 16 16"});
}

TEST_F(Vga, RetraceBitFollowsSeventyHertz) {
    // A wait for the start and then the end of the retrace, as the programs do it, takes one
    // frame on average.
    auto waitRetrace = [] {
        while (!(pc::InPort(pc::kInputStatus1) & pc::kRetraceBit)) {
        }
        while (pc::InPort(pc::kInputStatus1) & pc::kRetraceBit) {
        }
    };
    waitRetrace();
    int64_t start = pc::machine::NowNs(M());
    for (int i = 0; i < 70; ++i) waitRetrace();
    int64_t elapsed = pc::machine::NowNs(M()) - start;
    EXPECT_NEAR(static_cast<double>(elapsed), 1e9, 1e6);

    // Inside a retrace the bit is set; between retraces it is clear.
    int64_t frame = pc::machine::kRetracePeriodNs;
    int64_t now = pc::machine::NowNs(M());
    pc::machine::AdvanceNs(M(), (now / frame + 1) * frame - now + 10'000);
    EXPECT_TRUE(pc::InPort(pc::kInputStatus1) & pc::kRetraceBit);
    pc::machine::AdvanceNs(M(), 1'000'000);
    EXPECT_FALSE(pc::InPort(pc::kInputStatus1) & pc::kRetraceBit);
}

TEST_F(Vga, PaletteBurstOutlastsTheRetraceOnBothClocks) {
    // A loop that waits only for the retrace bit and then writes the whole palette gets one
    // write per frame, as on the PC, where the burst takes longer than the retrace.
    for (auto clock : {pc::machine::ClockKind::Virtual, pc::machine::ClockKind::Real}) {
        pc::machine::MachineConfig config;
        config.clock = clock;
        Reset(config);
        // The program's own time: on the real clock its reads are a debt not all slept off yet.
        int64_t start = pc::machine::BusyNowNs(M());
        for (int frame = 0; frame < 8; ++frame) {
            while (!(pc::InPort(pc::kInputStatus1) & pc::kRetraceBit)) {
            }
            pc::OutPort(pc::kDacWriteIndex, 0);
            for (int i = 0; i < 768; ++i) pc::OutPort(pc::kDacData, 0);
        }
        EXPECT_GE(pc::machine::BusyNowNs(M()) - start, 7 * pc::machine::kRetracePeriodNs)
            << (clock == pc::machine::ClockKind::Real ? "real clock" : "virtual clock");
    }
}

TEST_F(Vga, ModeSetFillsTheBiosDataAreaAndPalette) {
    pc::BiosSetMode(0x13);
    EXPECT_EQ(pc::PeekByte(pc::kBiosDataSegment, pc::kBiosVideoMode), 0x13);
    pc::OutPort(pc::kDacWriteIndex, 0);
    for (int i = 0; i < 768; ++i) pc::OutPort(pc::kDacData, 0);
    pc::BiosSetMode(3);
    // Mode 3 brings back the text palette: light grey is 42,42,42 at DAC entry 7.
    EXPECT_EQ(Load(M().dac.rgb[7 * 3]), 42);
    EXPECT_EQ(Load(M().dac.rgb[63 * 3 + 2]), 63);
    EXPECT_EQ(pc::PeekWord(pc::kBiosDataSegment, pc::kBiosCrtcPort), 0x3D4);
    pc::BiosSetMode(7);
    EXPECT_EQ(pc::PeekByte(pc::kBiosDataSegment, pc::kBiosVideoMode), 7);
    EXPECT_EQ(pc::PeekWord(pc::kBiosDataSegment, pc::kBiosCrtcPort), 0x3B4);
}

TEST_F(Vga, TheBlinkTurnsOffThroughTheBiosAndBackWithEveryModeSet) {
    EXPECT_TRUE(M().video.blinkEnabled.load());
    for (uint8_t mode : {3, 0x13}) {
        pc::BiosSetBlink(false);
        EXPECT_FALSE(M().video.blinkEnabled.load());
        pc::BiosSetMode(mode);
        EXPECT_TRUE(M().video.blinkEnabled.load()) << "mode " << int(mode);
    }
    pc::BiosSetBlink(false);
    ASSERT_EQ(pc::VbeSetMode(0x101), 0x004F);
    EXPECT_TRUE(M().video.blinkEnabled.load());
    pc::BiosSetBlink(true);
    EXPECT_EQ(EventsOf("blink"), (std::vector<std::string>{"off", "off", "off", "on"}));
}

TEST_F(Vga, CursorShapeHideBitRoundTrips) {
    uint8_t start = 0, end = 0;
    pc::BiosGetCursorShape(start, end);
    EXPECT_EQ(start, 6);
    EXPECT_EQ(end, 7);
    pc::BiosSetCursorShape(start | 0x20, end);
    pc::BiosGetCursorShape(start, end);
    EXPECT_EQ(start, 0x26);
    EXPECT_EQ(Events().back(), "cursor 26 07");
}

TEST_F(Vga, VbeAnswersOnlyWhenPresent) {
    uint16_t mode = 0;
    EXPECT_EQ(pc::VbeGetCurrentMode(mode) & 0xFF, 0x4F);
    EXPECT_EQ(pc::VbeSetMode(0x101), 0x004F);
    EXPECT_EQ(pc::VbeSetMode(0x107), 0x014F);
    Reset({.hasVesa = false});
    EXPECT_NE(pc::VbeGetCurrentMode(mode) & 0xFF, 0x4F);
    EXPECT_NE(pc::VbeSetMode(0x101), 0x004F);
}

TEST_F(Vga, BankWindowReachesAllOfVideoMemory) {
    ASSERT_EQ(pc::VbeSetMode(0x101), 0x004F);
    pc::VbeModeInfo info;
    ASSERT_EQ(pc::VbeGetModeInfo(0x101, info), 0x004F);
    EXPECT_EQ(info.winGranularityKb, 64);
    EXPECT_EQ(info.winASegment, 0xA000);
    EXPECT_EQ(info.bytesPerScanLine, 640);
    EXPECT_EQ(info.xResolution, 640);
    EXPECT_EQ(info.yResolution, 480);

    // Row 102 starts at offset 65280 of bank 0; its 257th pixel is the first byte of bank 1.
    pc::PokeByte(0xA000, 65280, 11);
    pc::CallWindowFunction(info.winFuncPtr, 0, 1);
    pc::PokeByte(0xA000, 0, 22);
    EXPECT_EQ(Load(M().video.vram[102 * 640]), 11);
    EXPECT_EQ(Load(M().video.vram[102 * 640 + 256]), 22);
    EXPECT_EQ(pc::PeekByte(0xA000, 0), 22);
    // A far address that is not the window function moves nothing.
    pc::CallWindowFunction(0x12345678, 0, 0);
    EXPECT_EQ(pc::PeekByte(0xA000, 0), 22);
    // The interrupt moves it too; a bank past the memory is refused.
    EXPECT_EQ(pc::VbeSetWindow(0, 0), 0x004F);
    EXPECT_EQ(pc::PeekByte(0xA000, 65280), 11);
    EXPECT_EQ(pc::VbeSetWindow(0, 16), 0x014F);
}

TEST_F(Vga, PlanarWritesFollowTheMapMask) {
    pc::BiosSetMode(0x12);
    pc::OutPort(0x3C4, 2);
    pc::OutPort(0x3C5, 0x05);
    pc::PokeByte(0xA000, 10, 0xF0);
    EXPECT_EQ(Load(M().video.vram[10]), 0xF0);
    EXPECT_EQ(Load(M().video.vram[65536 + 10]), 0);
    EXPECT_EQ(Load(M().video.vram[2 * 65536 + 10]), 0xF0);
}

}  // namespace
