// One tone on whichever device the machine has: the FM card, else the PC speaker.
#pragma once
#include <cstdint>

namespace appgen {

constexpr int16_t kRestFrequency = 32767;  // a note of this frequency sounds nothing

// Starts a tone at frequency Hz (nothing for a rest) and leaves it sounding.
void Tone(int16_t frequency);
// Ends it: the FM note keyed off, or the speaker switched off.
void Silence();

}  // namespace appgen
