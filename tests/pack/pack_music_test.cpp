// The pack's two tunes: their sources make good modules, and the pack holds what they make.
#include <gtest/gtest.h>
#include <xmp.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "tests/support/files.h"
#include "tools/mod_maker/mod_writer.h"
#include "tools/mod_maker/song_length.h"
#include "tools/mod_maker/song_parser.h"

namespace {

using test_support::Slurp;

struct Tune {
    const char* source;
    const char* module;
};

const Tune kTunes[] = {
    {"examples/music/zento1.song", "ZENTO1.MOD"},
    {"examples/music/zento2.song", "ZENTO2.MOD"},
};

TEST(PackMusic, EachTuneIsAFourChannelLoopOfThreeQuartersOfAMinuteToAMinute) {
    for (const Tune& tune : kTunes) {
        SCOPED_TRACE(tune.source);
        std::string text = Slurp(std::string(SOURCE_DIR) + "/" + tune.source);
        ASSERT_FALSE(text.empty());
        std::vector<std::string> warnings;
        modmaker::Song song = modmaker::ParseSong(text, &warnings);
        EXPECT_TRUE(warnings.empty()) << warnings.front();
        std::vector<uint8_t> bytes = modmaker::WriteMod(song);

        xmp_context ctx = xmp_create_context();
        ASSERT_EQ(xmp_load_module_from_memory(ctx, bytes.data(), static_cast<long>(bytes.size())), 0);
        xmp_module_info info;
        xmp_get_module_info(ctx, &info);
        EXPECT_EQ(info.mod->chn, 4);
        EXPECT_STREQ(info.mod->type, "Protracker M.K.") << "read as a tracker whose tempo effects count";

        // The viewer plays at 10 kHz and starts over when the player reports a loop.
        xmp_start_player(ctx, 10000, XMP_FORMAT_MONO);
        double playedMs = 0;
        int peak = 0;
        for (int frames = 0; frames < 10000; ++frames) {
            xmp_frame_info fi;
            xmp_play_frame(ctx);
            xmp_get_frame_info(ctx, &fi);
            if (fi.loop_count > 0) break;
            playedMs += fi.frame_time / 1000.0;
            const int16_t* samples = static_cast<const int16_t*>(fi.buffer);
            for (int i = 0; i < fi.buffer_size / 2; ++i) peak = std::max(peak, std::abs(int{samples[i]}));
        }
        xmp_end_player(ctx);
        xmp_release_module(ctx);
        xmp_free_context(ctx);

        EXPECT_GE(playedMs, 45000.0);
        EXPECT_LE(playedMs, 60000.0);
        EXPECT_NEAR(playedMs, modmaker::SongLengthMs(song), 25.0);
        EXPECT_GT(peak, 4000) << "audible";
        EXPECT_LT(peak, 32767) << "never clipped";
    }
}

// Between them the tunes use every effect a MOD player must get right to play them as written:
// the effects are read from the pattern data of the modules themselves.
TEST(PackMusic, TheTunesUseTheEffectsAPlayerMustHandle) {
    std::set<std::string> used;
    for (const Tune& tune : kTunes) {
        std::vector<uint8_t> mod =
            modmaker::WriteMod(modmaker::ParseSong(Slurp(std::string(SOURCE_DIR) + "/" + tune.source)));
        ASSERT_GT(mod.size(), 1084u);
        int patterns = 0;
        for (int i = 0; i < 128; ++i) patterns = std::max(patterns, mod[952 + i] + 1);
        ASSERT_GE(mod.size(), 1084u + static_cast<size_t>(patterns) * 1024);
        for (size_t at = 1084; at < 1084u + static_cast<size_t>(patterns) * 1024; at += 4) {
            int effect = mod[at + 2] & 0x0F, parameter = mod[at + 3];
            if (effect == 0 && parameter == 0) continue;  // no effect at all
            // The extended effects are told apart by their first parameter digit.
            char name[3];
            if (effect == 0xE) {
                std::snprintf(name, sizeof name, "E%X", parameter >> 4);
            } else {
                std::snprintf(name, sizeof name, "%X", effect);
            }
            used.insert(name);
        }
    }
    // arpeggio, slides up and down, slide to a note, vibrato, volume slide, position jump, set
    // volume, pattern break, note cut, speed and tempo
    for (const char* effect : {"0", "1", "2", "3", "4", "A", "B", "C", "D", "EC", "F"})
        EXPECT_TRUE(used.count(effect)) << "no tune uses effect " << effect;
}

TEST(PackMusic, ThePackHoldsTheModulesTheSourcesMake) {
    for (const Tune& tune : kTunes) {
        SCOPED_TRACE(tune.module);
        std::string text = Slurp(std::string(SOURCE_DIR) + "/" + tune.source);
        std::vector<uint8_t> made = modmaker::WriteMod(modmaker::ParseSong(text));
        std::string stored = Slurp(std::string(DEMO_PACK_DIR) + "/" + tune.module);
        ASSERT_FALSE(stored.empty()) << "not built: the demo_pack target makes it";
        EXPECT_TRUE(stored == std::string(made.begin(), made.end())) << "stale: rebuild demo_pack";
    }
}

}  // namespace
