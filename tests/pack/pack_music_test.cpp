// The pack's two tunes: their sources make good modules, and the pack holds what they make.
#include <gtest/gtest.h>
#include <xmp.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "tools/mod_maker/mod_writer.h"
#include "tools/mod_maker/song_length.h"
#include "tools/mod_maker/song_parser.h"

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Tune {
    const char* source;
    const char* module;
};

const Tune kTunes[] = {
    {"examples/music/zento1.song", "examples/pack/ZENTO1.MOD"},
    {"examples/music/zento2.song", "examples/pack/ZENTO2.MOD"},
};

TEST(PackMusic, EachTuneIsAFourChannelLoopOfHalfAMinuteToAMinute) {
    for (const Tune& tune : kTunes) {
        SCOPED_TRACE(tune.source);
        std::string text = ReadFile(std::string(SOURCE_DIR) + "/" + tune.source);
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

        EXPECT_GE(playedMs, 30000.0);
        EXPECT_LE(playedMs, 60000.0);
        EXPECT_NEAR(playedMs, modmaker::SongLengthMs(song), 25.0);
        EXPECT_GT(peak, 4000) << "audible";
        EXPECT_LT(peak, 32767) << "never clipped";
    }
}

TEST(PackMusic, ThePackHoldsTheModulesTheSourcesMake) {
    for (const Tune& tune : kTunes) {
        SCOPED_TRACE(tune.module);
        std::string text = ReadFile(std::string(SOURCE_DIR) + "/" + tune.source);
        std::vector<uint8_t> made = modmaker::WriteMod(modmaker::ParseSong(text));
        std::string stored = ReadFile(std::string(SOURCE_DIR) + "/" + tune.module);
        ASSERT_FALSE(stored.empty()) << "not built: the demo_pack target makes it";
        EXPECT_TRUE(stored == std::string(made.begin(), made.end())) << "stale: rebuild demo_pack";
    }
}

}  // namespace
