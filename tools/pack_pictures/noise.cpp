/*
 * Makes repeatable noise without stored tables: lattice points are hashed with a seed, blended
 * across each cell, then summed over octaves.
 */
#include "tools/pack_pictures/noise.h"

#include <cmath>

namespace packpictures {

float Hash(int x, int y, uint32_t seed) {
    uint32_t h =
        static_cast<uint32_t>(x) * 0x8DA6B343u ^ static_cast<uint32_t>(y) * 0xD8163841u ^ seed * 0xCB1AB31Fu;
    h ^= h >> 13;
    h *= 0x5BD1E995u;
    h ^= h >> 15;
    // A float holds 24 bits exactly, and dividing by the largest value makes both 0 and 1
    // reachable.
    return static_cast<float>(h & 0xFFFFFF) / static_cast<float>(0xFFFFFF);
}

float ValueNoise(float x, float y, uint32_t seed) {
    // Floor keeps cells even below zero: -0.5 falls in cell -1 with a fraction of 0.5.
    float fx = std::floor(x), fy = std::floor(y);
    int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    float tx = x - fx, ty = y - fy;
    tx = tx * tx * (3 - 2 * tx);
    ty = ty * ty * (3 - 2 * ty);
    float a = Hash(ix, iy, seed), b = Hash(ix + 1, iy, seed);
    float c = Hash(ix, iy + 1, seed), d = Hash(ix + 1, iy + 1, seed);
    return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

float Fbm(float x, float y, int octaves, uint32_t seed) {
    float sum = 0, weight = 0.5f, total = 0;
    for (int i = 0; i < octaves; ++i) {
        sum += ValueNoise(x, y, seed + static_cast<uint32_t>(i)) * weight;
        total += weight;
        x = x * 2.03f + 17.0f;
        y = y * 2.03f + 5.0f;
        weight *= 0.5f;
    }
    // Four octaves weigh 0.9375 in total, so this restores the full range; octaves must be at
    // least 1.
    return sum / total;
}

}  // namespace packpictures
