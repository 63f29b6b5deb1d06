// Smooth value noise from a fixed hash, so that every build draws the same pictures.
#pragma once
#include <cstdint>

namespace packpictures {

// 0..1 from an integer lattice point.
float Hash(int x, int y, uint32_t seed);
// 0..1, smooth between lattice points.
float ValueNoise(float x, float y, uint32_t seed);
// Octaves of value noise, each twice as fine and half as strong; 0..1.
float Fbm(float x, float y, int octaves, uint32_t seed);

}  // namespace packpictures
