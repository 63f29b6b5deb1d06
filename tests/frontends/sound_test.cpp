// The window's sound through SDL's disk driver: the speaker's tones must come out at their
// frequencies and lengths, measured by zero crossings, and a 2 ms click must be one click.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "platform/machine/machine.h"
#include "platform/speaker.h"
#include "platform/timer.h"
#include "tests/frontends/disk_audio.h"

namespace pc::frontends {
namespace {

using namespace pc::machine;

struct Burst {
    double startMs = 0, endMs = 0;
    std::vector<double> crossingsMs;  // sign changes of the square wave
};

// Splits the samples into bursts of sound parted by at least 10 ms of silence.
std::vector<Burst> Bursts(const std::vector<int16_t>& s, double rate) {
    std::vector<Burst> out;
    const int loud = 1000;
    const size_t gap = static_cast<size_t>(rate / 100);
    size_t quietSince = 0;
    int sign = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if (std::abs(s[i]) < loud) continue;
        double ms = i * 1000.0 / rate;
        if (out.empty() || i - quietSince > gap) {
            out.push_back({ms, ms, {}});
            sign = 0;
        }
        int now = s[i] > 0 ? 1 : -1;
        if (sign != 0 && now != sign) out.back().crossingsMs.push_back(ms);
        sign = now;
        out.back().endMs = ms;
        quietSince = i;
    }
    return out;
}

// The machine times of the speaker's switches: on a loaded machine a pause may last longer
// than asked, and the sound must follow what the program did.
std::vector<int64_t> switchNs;

void Switch(uint32_t hz) {
    if (hz) Sound(hz);
    else NoSound();
    switchNs.push_back(NowNs(TheMachine()));
}

void TonesAndClick() {
    Delay(50);
    Switch(660);
    Delay(100);
    Switch(880);
    Delay(50);
    Switch(440);
    Delay(75);
    Switch(0);
    Delay(100);
    Switch(1000);
    Delay(2);
    Switch(0);
    Delay(50);
}

TEST(WindowSound, SpeakerTonesComeOutAtTheirFrequenciesAndLengths) {
    DiskRecording recording;
    ASSERT_TRUE(RecordThroughDiskAudio(&TonesAndClick, recording));
    const std::vector<int16_t>& samples = recording.samples;
    double rate = recording.rateHz;
    std::vector<Burst> bursts = Bursts(samples, rate);
    ASSERT_EQ(bursts.size(), 2u) << "the tones, then the click";

    // The tones: label each half period by the nearest of the three frequencies. A run of
    // a new label starts the next tone; the half period that holds the change may get any
    // label and belongs to neither.
    const Burst& tones = bursts[0];
    const double hz[3] = {660, 880, 440}, lengthMs[3] = {100, 50, 75};
    std::vector<int> labels;
    for (size_t k = 0; k + 1 < tones.crossingsMs.size(); ++k) {
        double half = tones.crossingsMs[k + 1] - tones.crossingsMs[k];
        int label = 0;
        for (int t = 1; t < 3; ++t)
            if (std::abs(half - 500 / hz[t]) < std::abs(half - 500 / hz[label])) label = t;
        labels.push_back(label);
    }
    std::vector<double> edges{tones.startMs};
    std::vector<int> halfPeriods(3, 0);
    std::vector<double> firstMs(3, -1), lastMs(3, -1);
    int current = 0;
    for (size_t k = 0; k < labels.size(); ++k) {
        int label = labels[k];
        if (label != current) {
            if (k + 1 < labels.size() && labels[k + 1] == label) {
                ASSERT_EQ(label, current + 1) << "tones in order, at " << tones.crossingsMs[k] << " ms";
                edges.push_back(tones.crossingsMs[k]);
                current = label;
            } else {
                continue;
            }
        }
        if (firstMs[label] < 0) firstMs[label] = tones.crossingsMs[k];
        lastMs[label] = tones.crossingsMs[k + 1];
        ++halfPeriods[label];
    }
    edges.push_back(tones.endMs);
    ASSERT_EQ(edges.size(), 4u);
    ASSERT_EQ(switchNs.size(), 6u);
    for (int t = 0; t < 3; ++t) {
        double measuredHz = halfPeriods[t] * 500.0 / (lastMs[t] - firstMs[t]);
        double programMs = (switchNs[t + 1] - switchNs[t]) / 1e6;
        std::printf("tone %d: %.2f Hz for %.2f ms (asked %.0f ms, the program's pause %.2f ms)\n", t, measuredHz,
                    edges[t + 1] - edges[t], lengthMs[t], programMs);
        EXPECT_NEAR(measuredHz, hz[t], hz[t] * 0.005) << "tone " << t;
        EXPECT_NEAR(edges[t + 1] - edges[t], programMs, 2.0) << "tone " << t;
    }
    double clickMs = (switchNs[5] - switchNs[4]) / 1e6;
    std::printf("click: %.2f ms (the program's pause %.2f ms)\n", bursts[1].endMs - bursts[1].startMs, clickMs);
    EXPECT_NEAR(bursts[1].endMs - bursts[1].startMs, clickMs, 0.6) << "the click";
    EXPECT_GE(bursts[1].crossingsMs.size(), 3u) << "a 2 ms tone at 1000 Hz has its four half periods";
}

}  // namespace
}  // namespace pc::frontends
