// The music player: its device menu, the status codes, the mixer and the stop at every end.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

#include "platform/console.h"
#include "platform/machine/machine.h"
#include "platform/machine/mixer.h"
#include "platform/mod_player.h"
#include "platform/program.h"
#include "platform/timer.h"
#include "tests/support/event_log.h"
#include "tests/support/mods.h"
#include "tests/support/scratch_directory.h"
#include "viewer/music_player.h"

namespace {

using test_support::SquareMod;

// Fixture for the music player on a machine that is reset for each run. It supplies one playable
// module and one text file under a module's name, and collects the machine's log lines, so a test
// can check the returned status, the player's state and the logged calls against each other.
class MusicPlayer : public ::testing::Test {
protected:
    void SetUp() override {
        std::ofstream("ZENTO1.MOD", std::ios::binary) << SquareMod();
        std::ofstream("NOTAMOD.MOD", std::ios::binary) << "just some text, no module at all";
    }
    // The hook is set after the reset, on the machine just made, and keeps only the event part of
    // each line. A test has to call this before MusicInit, or it would run on whatever machine the
    // last test left.
    pc::machine::Machine& Machine(pc::machine::MachineConfig config) {
        pc::machine::Machine& m = pc::machine::ResetMachine(config);
        m.hooks.logLine = [this](std::string_view line) { log.emplace_back(test_support::ParseLogLine(line).event); };
        return m;
    }
    ScratchDirectory scratch{true};
    std::vector<std::string> log;
};

TEST_F(MusicPlayer, StatusCodes) {
    Machine({});
    viewer::MusicInit();
    // Starts on a value that is none of the expected codes, so a call that left the status
    // unwritten would be noticed.
    uint16_t status = 99;
    viewer::MusicPlay(status, viewer::kDeviceDigital, 10000, 0, 4, "MISSING.MOD");
    EXPECT_EQ(status, viewer::kMusicNotAModule);
    viewer::MusicPlay(status, viewer::kDeviceDigital, 10000, 0, 4, "NOTAMOD.MOD");
    EXPECT_EQ(status, viewer::kMusicNotAModule);
    EXPECT_FALSE(pc::ModPlaying());
    viewer::MusicPlay(status, viewer::kDeviceDigital, 10000, 0, 4, "ZENTO1.MOD");
    EXPECT_EQ(status, viewer::kMusicPlaying);
    // A second play while the first still runs is turned down with its own code, and the music
    // goes on. The call is logged all the same, with its status 2 after the arrow.
    viewer::MusicPlay(status, viewer::kDeviceDigital, 10000, 0, 4, "ZENTO1.MOD");
    EXPECT_EQ(status, viewer::kMusicAlreadyPlaying);
    EXPECT_TRUE(pc::ModPlaying());
    viewer::MusicStop();
    EXPECT_FALSE(pc::ModPlaying());
    EXPECT_EQ(log.back(), "music MusicStop");
    EXPECT_EQ(log[log.size() - 2], "music MusicPlay 1 10000 0 4 ZENTO1.MOD -> 2");
}

// The keys are queued before the menu opens, and the menu takes the first one that is a listed
// letter. Without audio the queue is d, a key with no character, then N: d is passed over because
// the digital device is not offered, and N selects no sound.
TEST_F(MusicPlayer, MenuListsOnlyTheDevicesThereAndTakesEitherCase) {
    struct Case {
        bool audio;
        uint8_t key;
        uint16_t device;
    } cases[] = {{true, 'd', viewer::kDeviceDigital},
                 {true, 'P', viewer::kDevicePcSpeaker},
                 {true, 'n', viewer::kDeviceNoSound},
                 {false, 'N', viewer::kDeviceNoSound}};
    for (const Case& c : cases) {
        pc::machine::Machine& m = Machine({.hasAudio = c.audio});
        // Keys that are no listed letter are passed over.
        if (!c.audio) pc::machine::PushKey(m, 'd', 32);
        pc::machine::PushKey(m, 0, 59);
        pc::machine::PushKey(m, c.key, 0);
        viewer::MusicInit();
        uint16_t device = 0;
        viewer::MusicSelectDevice(device);
        EXPECT_EQ(device, c.device) << c.key;
        std::string screen;
        // Steps by two to collect the characters of the 80 by 25 screen and skip their attributes.
        for (int i = 0; i < 4000; i += 2) screen += static_cast<char>(pc::machine::Load(m.video.text[i]));
        EXPECT_NE(screen.find("Select an output device : "), std::string::npos);
        EXPECT_NE(screen.find("No sound"), std::string::npos);
        EXPECT_EQ(screen.find("PC Speaker") != std::string::npos, c.audio);
    }
}

// One second is played at volume 200 and one at 0, and only then are both rendered together. The
// loud first half shows that the mixer applies a volume change from the moment it was made, not to
// the whole sound.
TEST_F(MusicPlayer, MusicReachesTheMixerWithItsVolumes) {
    pc::machine::Machine& m = Machine({.mixAudio = true});
    viewer::MusicInit();
    uint16_t status = 0;
    viewer::MusicPlay(status, viewer::kDeviceDigital, 10000, 0, 4, "ZENTO1.MOD");
    viewer::MusicSetVolume(200, 200, 200, 200);
    pc::Delay(1000);
    viewer::MusicSetVolume(0, 0, 0, 0);
    pc::Delay(1000);
    // Two seconds of samples, matching the two delays, so the middle of the buffer is the moment
    // the volumes went to 0.
    std::vector<int16_t> s(m.mixer->RateHz() * 2);
    m.mixer->SetStartNs(0);
    m.mixer->Render(s.data(), s.size());
    auto peak = [&](size_t from, size_t to) {
        int p = 0;
        for (size_t i = from; i < to; ++i) p = std::max(p, std::abs(static_cast<int>(s[i])));
        return p;
    };
    EXPECT_GT(peak(0, s.size() / 2), 2000);
    // The first 2000 samples after the change are left out of the quiet check, so sound around the
    // switch does not count.
    EXPECT_LT(peak(s.size() / 2 + 2000, s.size()), 50);
}

// The program body never calls MusicStop. RunError ends it with the music running, so the silence
// afterwards must come from the way RunProgram ends a program, which also returns the error code.
TEST_F(MusicPlayer, StopsOnARunTimeError) {
    Machine({});
    int code = pc::machine::RunProgram([] {
        viewer::MusicInit();
        uint16_t status = 0;
        viewer::MusicPlay(status, viewer::kDeviceDigital, 10000, 0, 4, "ZENTO1.MOD");
        pc::RunError(203);
    });
    EXPECT_EQ(code, 203);
    EXPECT_FALSE(pc::ModPlaying());
}

}  // namespace
