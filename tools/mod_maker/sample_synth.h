// Turns an instrument definition into the signed 8-bit sample a MOD file stores.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tools/mod_maker/song.h"

namespace modmaker {

// A note of C-2 plays a sample at this rate (PAL Amiga clock / (2 × period 428)), so the
// samples are made at it: a drum played at C-2 sounds as designed.
constexpr double kC2RateHz = 7093789.2 / (2 * 428);
// One cycle of a tonal wave of octave 0, in samples: at C-2 it sounds at about 259 Hz,
// close to middle C. Each octave down doubles it.
constexpr size_t kCycleSamples = 32;

struct Sample {
    std::vector<int8_t> data;  // even length
    size_t loopStart = 0;      // in samples, even
    size_t loopLength = 0;     // in samples, even; 0: plays once
};

Sample SynthesiseSample(const Instrument& instrument);

}  // namespace modmaker
