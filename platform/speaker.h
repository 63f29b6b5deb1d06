// The PC speaker: PIT channel 2 at a frequency, gated on and off.
#pragma once
#include <cstdint>

namespace pc {

void Sound(uint32_t hz);  // divisor 1193182 / hz, gate on
void NoSound();

}  // namespace pc
