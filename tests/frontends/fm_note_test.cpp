// The generator's FM note through the window's sound, SDL's disk driver: the OPL2 plays a
// frequency word's pitch, not the frequency asked for, so 440 Hz comes out a little flat.
#include <gtest/gtest.h>

#ifdef HAVE_APPGEN_CONSOLE
#include <cmath>
#include <cstdio>
#include <vector>

#include "appgen/console/adlib.h"
#include "appgen/console/console_state.h"
#include "platform/timer.h"
#include "tests/frontends/disk_audio.h"
#include "tests/support/pitch.h"

namespace pc::frontends {
namespace {

void OneSecondOf440Hz() {
    appgen::ResetConsole();
    appgen::Console().fm.AdLibPresent = appgen::DetectAdLib();
    if (!appgen::Console().fm.AdLibPresent) return;
    appgen::ResetAdLib();
    Delay(50);
    appgen::AdLibNote(440);
    Delay(1000);
    appgen::AdLibOff();
    Delay(100);
}

TEST(WindowSound, FmNoteFor440HzSoundsAtTheChipsPitch) {
    DiskRecording recording;
    ASSERT_TRUE(RecordThroughDiskAudio(&OneSecondOf440Hz, recording));
    ASSERT_TRUE(appgen::Console().fm.AdLibPresent) << "the FM card answers its timer test";
    const std::vector<int16_t>& samples = recording.samples;
    double rate = recording.rateHz;

    // The note's steady middle: from 0.2 s after it starts, for half a second.
    size_t start = 0;
    while (start < samples.size() && std::abs(samples[start]) < 1000) ++start;
    size_t from = start + static_cast<size_t>(0.2 * rate), count = static_cast<size_t>(0.5 * rate);
    ASSERT_LT(from + count + static_cast<size_t>(rate / 10), samples.size()) << "the note is there";
    // F-number 577 in block 4 on the chip's 49716 Hz clock.
    double expected = 577 * 49716.0 / (1 << 16);
    double hz = test_support::Fundamental(samples, static_cast<uint32_t>(rate), from, from + count);
    std::printf("FM note for 440 Hz: %.2f Hz (the chip's pitch %.2f Hz)\n", hz, expected);
    EXPECT_NEAR(hz, 437.7, 1.0);
}

}  // namespace
}  // namespace pc::frontends
#endif
