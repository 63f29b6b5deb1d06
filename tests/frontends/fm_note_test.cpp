// The generator's FM note through the window's sound, SDL's disk driver: the OPL2 plays a
// frequency word's pitch, not the frequency asked for, so 440 Hz comes out a little flat.
#include <gtest/gtest.h>

#ifdef HAVE_APPGEN_CONSOLE
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "appgen/console/adlib.h"
#include "appgen/console/console_state.h"
#include "platform/frontends/sdl/sdl_audio.h"
#include "platform/machine/machine.h"
#include "platform/timer.h"

namespace pc::frontends {
namespace {

using namespace pc::machine;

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

// The period of a steady stretch of sound from its autocorrelation: the lag near `periods`
// periods of `guessHz` that matches best, refined between its neighbours.
double MeasuredHz(const std::vector<int16_t>& s, size_t from, size_t count, double rate, double guessHz, int periods) {
    auto match = [&](size_t lag) {
        double sum = 0;
        for (size_t i = from; i < from + count; ++i) sum += static_cast<double>(s[i]) * s[i + lag];
        return sum;
    };
    double expected = periods * rate / guessHz;
    size_t best = 0;
    double bestSum = -1e300;
    for (auto lag = static_cast<size_t>(expected * 0.98); lag <= static_cast<size_t>(expected * 1.02); ++lag) {
        double m = match(lag);
        if (m > bestSum) bestSum = m, best = lag;
    }
    double before = match(best - 1), after = match(best + 1);
    double shift = 0.5 * (before - after) / (before - 2 * bestSum + after);
    return periods * rate / (static_cast<double>(best) + shift);
}

TEST(WindowSound, FmNoteFor440HzSoundsAtTheChipsPitch) {
    std::string file = ::testing::TempDir() + "fm_note_" + std::to_string(getpid()) + ".raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);
    SdlAudio audio;
    std::string error;
    ASSERT_TRUE(audio.Open(error)) << error;
    MachineConfig config;
    config.clock = ClockKind::Real;
    config.mixAudio = true;
    config.audioRateHz = audio.RateHz();
    Machine& m = ResetMachine(config);
    audio.Start(m);
    ASSERT_EQ(RunProgram(&OneSecondOf440Hz), 0);
    ASSERT_TRUE(appgen::Console().fm.AdLibPresent) << "the FM card answers its timer test";
    int64_t endNs = NowNs(m);
    while (audio.RenderedUpToNs() < endNs) Delay(5);
    audio.Close();
    unsetenv("SDL_AUDIODRIVER");

    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    std::remove(file.c_str());
    double rate = audio.RateHz();

    // The note's steady middle: from 0.2 s after it starts, for half a second.
    size_t start = 0;
    while (start < samples.size() && std::abs(samples[start]) < 1000) ++start;
    size_t from = start + static_cast<size_t>(0.2 * rate), count = static_cast<size_t>(0.5 * rate);
    ASSERT_LT(from + count + static_cast<size_t>(rate / 10), samples.size()) << "the note is there";
    // F-number 577 in block 4 on the chip's 49716 Hz clock.
    double expected = 577 * 49716.0 / (1 << 16);
    double hz = MeasuredHz(samples, from, count, rate, 440, 10);
    std::printf("FM note for 440 Hz: %.2f Hz (the chip's pitch %.2f Hz)\n", hz, expected);
    EXPECT_NEAR(hz, 437.7, 1.0);
}

}  // namespace
}  // namespace pc::frontends
#endif
