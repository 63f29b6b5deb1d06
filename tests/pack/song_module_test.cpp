// The MOD maker's modules as a player sees them: loaded by libxmp from memory.
#include <gtest/gtest.h>
#include <xmp.h>

#include <memory>
#include <string>

#include "tools/mod_maker/mod_writer.h"
#include "tools/mod_maker/song_length.h"
#include "tools/mod_maker/song_parser.h"

namespace {

using modmaker::ParseSong;
using modmaker::WriteMod;

// Turns small song texts into modules with ParseSong and WriteMod, then checks the outcome twice:
// in the raw header bytes and in what libxmp reports after loading them. Player owns one libxmp
// context for its lifetime, and a module has to be loaded before its contents are inspected or it
// is played. The SongParser tests stop at the parser: they feed it malformed texts and expect a
// SongError with the right line and wording, or a warning where the song is still usable.
struct Player {
    xmp_context ctx = xmp_create_context();
    // The context goes last because the two calls before it still work on it.
    ~Player() {
        xmp_end_player(ctx);
        xmp_release_module(ctx);
        xmp_free_context(ctx);
    }
    // Returns libxmp's own code, 0 when the module was accepted.
    int Load(const std::vector<uint8_t>& bytes) {
        return xmp_load_module_from_memory(ctx, bytes.data(), static_cast<long>(bytes.size()));
    }
    // The info struct is local, but its mod pointer leads to the module held by the context, so
    // the reference stays good until the Player is destroyed.
    const xmp_module& Module() {
        xmp_module_info info;
        xmp_get_module_info(ctx, &info);
        return *info.mod;
    }
    // Plays until the song starts over; the time it took in milliseconds.
    double PlayOnceMs() {
        // The samples themselves are never looked at, so a low mono rate is enough; the time comes
        // from the frame durations.
        xmp_start_player(ctx, 10000, XMP_FORMAT_MONO);
        double us = 0;
        // The cap ends the test with a far too long time if the song never loops, instead of
        // hanging it.
        for (int frames = 0; frames < 100000; ++frames) {
            xmp_frame_info fi;
            xmp_play_frame(ctx);
            xmp_get_frame_info(ctx, &fi);
            // Checked before the frame is added, so the first frame of the second pass is not
            // counted.
            if (fi.loop_count > 0) break;
            // frame_time is in microseconds: at tempo 150 a frame takes 2.5 s / 150 = 16667 µs,
            // and the 80 rows of 3 frames add up to 4,000,000.
            us += fi.frame_time;
        }
        return us / 1000.0;
    }
};

// Speed 3 at tempo 150: a row lasts 3 × 2.5 s / 150 = 50 ms. The second pattern breaks after
// its row 15, so one pass is 64 + 16 rows = 4 s.
const char kBreakSong[] = R"(title break test
speed 3
tempo 150
instrument 01 lead
    wave square
pattern a
00 C-2 01
pattern b
00 E-2 01
15 | | | D00
order a b
)";

TEST(SongModule, LoadsAsFourChannelModuleAndPlaysItsLength) {
    modmaker::Song song = ParseSong(kBreakSong);
    std::vector<uint8_t> bytes = WriteMod(song);
    // The fixed part of a 31-instrument module: 20 bytes of title, 31 × 30 of instruments, 2 of
    // length and restart, 128 of orders and the 4 of the tag read next, 1084 in all. A shorter
    // result must stop the test before those bytes are touched.
    ASSERT_GE(bytes.size(), 1084u);
    EXPECT_EQ(std::string(bytes.begin() + 1080, bytes.begin() + 1084), "M.K.");

    Player player;
    ASSERT_EQ(player.Load(bytes), 0);
    EXPECT_EQ(player.Module().chn, 4);
    EXPECT_EQ(player.Module().len, 2);
    EXPECT_STREQ(player.Module().name, "break test");
    // The computed length has no frame granularity, so it is held much tighter than the played
    // one.
    EXPECT_NEAR(modmaker::SongLengthMs(song), 4000.0, 0.01);
    // One frame of slack: the player reports the loop on the frame after the last one.
    EXPECT_NEAR(player.PlayOnceMs(), 4000.0, 17.0);
}

// One row for each note the format offers, three octaves of twelve, so a gap or a swap in the note
// table breaks the run.
TEST(SongModule, EveryNoteNameGivesTheNextSemitone) {
    static const char* kNames[] = {"C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-"};
    std::string text = "instrument 01 lead\n    wave square\npattern scale\n";
    for (int i = 0; i < 36; ++i) {
        if (i < 10) text += '0';
        // Row 9 becomes "09 A-1 01", row 12 "12 C-2 01" and the last one "35 B-3 01".
        text += std::to_string(i) + " " + kNames[i % 12] + std::to_string(1 + i / 12) + " 01\n";
    }
    text += "order scale\n";

    Player player;
    ASSERT_EQ(player.Load(WriteMod(ParseSong(text))), 0);
    const xmp_module& mod = player.Module();
    // A pattern holds track numbers, not events: the first channel's number in pattern 0 is looked
    // up in the module's track table.
    const xmp_track& track = *mod.xxt[mod.xxp[0]->index[0]];
    // libxmp numbers notes its own way, so only the distance from the first row is compared.
    int first = track.event[0].note;
    for (int row = 0; row < 36; ++row) {
        EXPECT_EQ(track.event[row].note, first + row) << kNames[row % 12] << 1 + row / 12;
        EXPECT_EQ(track.event[row].ins, 1) << "row " << row;
    }
}

// Number 04 is skipped on purpose, to show that instrument numbers keep their slots: 05 lands in
// the fifth, index 4.
TEST(SongModule, InstrumentsBecomeSamplesWithTheirLoopsAndLevels) {
    const char text[] = R"(instrument 01 held square
    wave square
    duty 25
    volume 40
    finetune -2
instrument 02 low held saw
    wave saw
    octave -1
    decay 100
    sustain 50
instrument 03 pluck
    wave triangle
    decay 120
    sustain 0
instrument 05 kick
    wave kick
pattern a
00 C-2 01 | C-2 02 | C-2 03 | C-2 05
order a
)";
    std::vector<uint8_t> bytes = WriteMod(ParseSong(text));
    // The header counts in 16-bit words, big-endian; a held note loops up to the sample's end,
    // a note that plays once has a loop of one word.
    auto word = [&](int instrument, int field) {
        // Skips the title, the earlier 30-byte headers and this one's 22-byte name. Field 0 is the
        // length, 4 the loop start and 6 the loop length; instrument 2's length is at 20 + 30 + 22
        // = 72.
        size_t at = 20 + static_cast<size_t>(instrument - 1) * 30 + 22 + static_cast<size_t>(field);
        return bytes[at] << 8 | bytes[at + 1];
    };
    for (int i : {1, 2}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(word(i, 4) + word(i, 6), word(i, 0));
    }
    // 16 words are 32 bytes, the single cycle that libxmp is asked about below.
    EXPECT_EQ(word(1, 6), 16);
    EXPECT_EQ(word(3, 6), 1);

    Player player;
    ASSERT_EQ(player.Load(bytes), 0);
    const xmp_module& mod = player.Module();
    // The kick is read at index 4, so at least five samples must exist.
    ASSERT_GE(mod.smp, 5);

    const xmp_sample& held = mod.xxs[0];
    ASSERT_TRUE(held.flg & XMP_SAMPLE_LOOP);
    EXPECT_EQ(held.lpe - held.lps, 32) << "one cycle of 32 samples loops";
    int high = 0;
    // Sample bytes are signed 8-bit; without the cast the low half of the square would count as
    // positive too.
    for (int i = held.lps; i < held.lpe; ++i) high += static_cast<int8_t>(held.data[i]) > 0;
    EXPECT_EQ(high, 8) << "a quarter of the cycle is high at duty 25";
    EXPECT_EQ(mod.xxi[0].sub[0].vol, 40);
    // Only the sign is compared, since libxmp keeps the fine tuning in units of its own.
    EXPECT_LT(mod.xxi[0].sub[0].fin, 0);

    const xmp_sample& low = mod.xxs[1];
    ASSERT_TRUE(low.flg & XMP_SAMPLE_LOOP);
    EXPECT_EQ(low.lpe - low.lps, 64) << "an octave down doubles the cycle";
    EXPECT_GT(low.lps, 0) << "the decay comes before the loop";

    EXPECT_FALSE(mod.xxs[2].flg & XMP_SAMPLE_LOOP) << "sustain 0 plays once and dies away";
    EXPECT_GT(mod.xxs[2].len, 0);
    EXPECT_FALSE(mod.xxs[4].flg & XMP_SAMPLE_LOOP);
    // 0.22 s × 8287 Hz is about 1823 samples, so 1000 leaves room for changes to the drum's shape.
    EXPECT_GT(mod.xxs[4].len, 1000) << "a kick of about 220 ms at 8287 Hz";
    EXPECT_EQ(mod.xxs[3].len, 0) << "an undefined slot stays empty";
}

// A text the parser must refuse. The line counts from 1 in the whole text that is parsed, not in
// source alone, and says is a fragment of the message.
struct BadLine {
    const char* name;
    const char* source;
    int line;
    const char* says;
};

const char kHead[] = "instrument 01 lead\n    wave square\npattern a\n";  // lines 1-3

const BadLine kBadLines[] = {
    {"unknown note", "00 H-2 01\norder a\n", 4, "unknown note 'H-2'"},
    {"note outside the octaves", "00 C-4 01\norder a\n", 4, "C-1 to B-3"},
    {"instrument number too big", "00 C-2 32\norder a\n", 4, "from 1 to 31, not '32'"},
    {"instrument never defined", "00 C-2 01\n01 C-2 07\norder a\n", 5, "instrument 7 is not defined"},
    {"unreadable effect", "00 C-2 01 G0Z\norder a\n", 4, "cannot read 'G0Z'"},
    {"parts of a cell out of turn", "00 01 C-2\norder a\n", 4, "note comes first"},
    {"row without its number", "C-2 01\norder a\n", 4, "starts with its row number"},
    {"row past the pattern", "64 C-2 01\norder a\n", 4, "from 0 to 63, not '64'"},
    {"rows out of order", "10 C-2 01\n05 C-2 01\norder a\n", 5, "row 5 comes after row 10"},
    {"a fifth channel", "00 C-2 01 | | | | C-2 01\norder a\n", 4, "at most 4 channels"},
    {"pattern break to no row", "00 C-2 01 D70\norder a\n", 4, "pattern break"},
    {"speed zero", "00 C-2 01 F00\norder a\n", 4, "F00"},
    {"unknown keyword", "00 C-2 01\ntempi 120\norder a\n", 5, "unknown keyword 'tempi'"},
    {"order names a missing pattern", "00 C-2 01\norder a b\n", 5, "pattern 'b' is not defined"},
    {"row outside a pattern", "00 C-2 01\norder a\n00 C-2 01\n", 6, "inside a pattern"},
    {"property outside an instrument", "00 C-2 01\nvolume 40\norder a\n", 5, "inside an instrument"},
};

TEST(SongParser, RejectsAMalformedLineNamingIt) {
    for (const BadLine& c : kBadLines) {
        SCOPED_TRACE(c.name);
        try {
            ParseSong(std::string(kHead) + c.source);
            // Reached only when nothing was thrown; it does not end the test, so the remaining
            // cases still run.
            ADD_FAILURE() << "accepted";
        } catch (const modmaker::SongError& e) {
            EXPECT_EQ(e.line(), c.line);
            EXPECT_NE(e.message().find(c.says), std::string::npos) << e.message();
            // rfind from position 0 can match only at the very start, so what() must begin with
            // the line prefix that message() is checked without.
            EXPECT_EQ(std::string(e.what()).rfind("line " + std::to_string(c.line) + ": ", 0), 0u)
                << e.what();
        }
    }
}

const BadLine kBadInstruments[] = {
    {"volume above 64", "instrument 01 a\n    wave square\n    volume 65\n", 3, "volume must be"},
    {"unknown wave", "instrument 01 a\n    wave pulse\n", 2, "unknown wave 'pulse'"},
    {"duty on a saw", "instrument 01 a\n    wave saw\n    duty 25\n", 3, "square wave only"},
    {"sustain on a drum", "instrument 01 a\n    sustain 50\n    wave snare\n", 2, "drum has no sustain"},
    {"a silent note", "\ninstrument 01 a\n    sustain 0\n", 2, "needs a decay"},
    {"defined twice", "instrument 01 a\ninstrument 1 b\n", 2, "defined twice"},
    {"speed with no free effect",
     "speed 3\ninstrument 01 a\npattern a\n00 C-2 01 111 | C-2 01 111 | C-2 01 111 | C-2 01 111\norder a\n",
     1, "free effect on row 00 of pattern 'a'"},
};

TEST(SongParser, RejectsAMalformedInstrumentOrSettingNamingItsLine) {
    for (const BadLine& c : kBadInstruments) {
        SCOPED_TRACE(c.name);
        try {
            // The tail supplies a playable pattern and an order, so that the instrument's fault is
            // not hidden by an incomplete song.
            ParseSong(std::string(c.source) + "pattern z\n00 C-2 01\norder z\n");
            ADD_FAILURE() << "accepted";
        } catch (const modmaker::SongError& e) {
            EXPECT_EQ(e.line(), c.line);
            EXPECT_NE(e.message().find(c.says), std::string::npos) << e.message();
        }
    }
}

TEST(SongParser, ASongWithoutOrderIsRejectedAsAWhole) {
    try {
        ParseSong(std::string(kHead) + "00 C-2 01\n");
        ADD_FAILURE() << "accepted";
    } catch (const modmaker::SongError& e) {
        EXPECT_EQ(e.line(), 0);
        EXPECT_NE(e.message().find("no order"), std::string::npos) << e.message();
    }
}

TEST(SongParser, AnUnplayedPatternIsLeftOutWithAWarning) {
    std::vector<std::string> warnings;
    modmaker::Song song =
        ParseSong(std::string(kHead) + "00 C-2 01\npattern spare\n00 D-2 01\norder a\n", &warnings);
    EXPECT_EQ(song.patterns.size(), 1u);
    // Must hold before the first warning is read.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("line 5: pattern 'spare' is never played"), std::string::npos) << warnings[0];
}

}  // namespace
