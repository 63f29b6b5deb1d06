#include "tools/mod_maker/sample_synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace modmaker {

namespace {

constexpr double kFullScale = 120.0;  // a little below 127 so that mixing leaves headroom

// The same instrument must give the same bytes on every build.
struct Noise {
    uint32_t state = 0x2545F491u;
    double Next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<double>(state) / 2147483648.0 - 1.0;
    }
};

int8_t ToByte(double v) {
    return static_cast<int8_t>(std::clamp(std::lround(v * kFullScale), -128L, 127L));
}

size_t MsToSamples(int ms) {
    return static_cast<size_t>(std::lround(ms * kC2RateHz / 1000.0));
}

double TonalWave(const Instrument& in, double phase) {
    switch (in.wave) {
        case Wave::Square: return phase < in.dutyPercent / 100.0 ? 1.0 : -1.0;
        case Wave::Saw: return 1.0 - 2.0 * phase;
        case Wave::Triangle: return phase < 0.5 ? 4.0 * phase - 1.0 : 3.0 - 4.0 * phase;
        default: return std::sin(2.0 * std::numbers::pi * phase);
    }
}

// Tonal waves: whole cycles that fall from full level to the sustain level, then one cycle
// at that level as the loop, so a note holds for as long as the pattern lets it.
Sample Tonal(const Instrument& in) {
    const double sustain = in.sustainPercent / 100.0;
    const size_t cycle = in.octave >= 0 ? kCycleSamples >> in.octave : kCycleSamples << -in.octave;
    const size_t decayCycles = (MsToSamples(in.decayMs) + cycle / 2) / cycle;
    const size_t decaySamples = decayCycles * cycle;
    Sample s;
    for (size_t i = 0; i < decaySamples; ++i) {
        double left = 1.0 - static_cast<double>(i) / static_cast<double>(decaySamples);
        double level = sustain + (1.0 - sustain) * left * left;
        s.data.push_back(
            ToByte(level * TonalWave(in, static_cast<double>(i % cycle) / static_cast<double>(cycle))));
    }
    if (sustain > 0) {
        s.loopStart = s.data.size();
        s.loopLength = cycle;
        for (size_t i = 0; i < cycle; ++i) {
            s.data.push_back(
                ToByte(sustain * TonalWave(in, static_cast<double>(i) / static_cast<double>(cycle))));
        }
    }
    return s;
}

int DrumLengthMs(const Instrument& in) {
    if (in.decayMs > 0) return in.decayMs;
    switch (in.wave) {
        case Wave::Kick: return 220;
        case Wave::Snare: return 180;
        default: return 50;
    }
}

Sample Drum(const Instrument& in) {
    const size_t length = MsToSamples(DrumLengthMs(in));
    const double dt = 1.0 / kC2RateHz;
    Noise noise;
    Sample s;
    // A sample that plays once starts with a silent word: some players repeat the first word
    // after the end.
    s.data = {0, 0};
    double phase = 0, previous = 0;
    for (size_t i = 0; i < length; ++i) {
        const double t = static_cast<double>(i) * dt;
        const double left = 1.0 - static_cast<double>(i) / static_cast<double>(length);
        double v = 0;
        if (in.wave == Wave::Kick) {
            // The pitch drops fast from a click to a low thump.
            double freq = 48.0 + 130.0 * std::exp(-t / 0.025);
            phase += freq * dt;
            v = std::sin(2.0 * std::numbers::pi * phase) * left * std::exp(-2.5 * t / (length * dt));
        } else if (in.wave == Wave::Snare) {
            phase += 185.0 * dt;
            double body = 0.55 * std::sin(2.0 * std::numbers::pi * phase) * std::exp(-t / 0.035);
            v = body + 0.75 * noise.Next() * left * left;
        } else {
            // The difference of white noise keeps its upper half, the bright part of a hat.
            double n = noise.Next();
            v = 0.6 * (n - previous) * left * left * left;
            previous = n;
        }
        s.data.push_back(ToByte(std::clamp(v, -1.0, 1.0)));
    }
    if (s.data.size() % 2) s.data.push_back(0);
    return s;
}

// Noise falls like a tonal wave; a held level loops a stretch long enough not to be heard
// as a tone of its own.
Sample HeldNoise(const Instrument& in) {
    const double sustain = in.sustainPercent / 100.0;
    const size_t decaySamples = MsToSamples(in.decayMs) & ~size_t{1};
    Noise noise;
    Sample s;
    if (sustain == 0) s.data = {0, 0};
    for (size_t i = 0; i < decaySamples; ++i) {
        double left = 1.0 - static_cast<double>(i) / static_cast<double>(decaySamples);
        s.data.push_back(ToByte((sustain + (1.0 - sustain) * left * left) * noise.Next()));
    }
    if (sustain > 0) {
        s.loopStart = s.data.size();
        s.loopLength = 2048;
        for (size_t i = 0; i < s.loopLength; ++i) s.data.push_back(ToByte(sustain * noise.Next()));
    }
    return s;
}

}  // namespace

Sample SynthesiseSample(const Instrument& instrument) {
    switch (instrument.wave) {
        case Wave::Square:
        case Wave::Saw:
        case Wave::Triangle:
        case Wave::Sine: return Tonal(instrument);
        case Wave::Noise: return HeldNoise(instrument);
        default: return Drum(instrument);
    }
}

}  // namespace modmaker
