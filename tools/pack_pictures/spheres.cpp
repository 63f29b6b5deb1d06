/*
 * Ray-traces four balls on a floor at y = 0. Each pixel sends four rays from the eye, and each ray
 * takes the colour of the nearest ball, the floor or the sky. Balls and floor send reflected rays
 * back through the same tracer until the depth runs out, and a second ray towards the light
 * decides shadows. Directions must be unit vectors throughout, as the ball test relies on it.
 */
#include <cmath>

#include "tools/pack_pictures/scenes.h"

namespace packpictures {

namespace {

constexpr int kW = 320, kH = 200;

struct Vec {
    float x = 0, y = 0, z = 0;
};
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec operator*(Vec a, float k) { return {a.x * k, a.y * k, a.z * k}; }
float Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// The vector must not be zero, as its length is a divisor.
Vec Unit(Vec a) { return a * (1 / std::sqrt(Dot(a, a))); }

struct Ball {
    Vec centre;
    float radius;
    Colour colour;
    float mirror;  // share of the colour that is reflection
};

// Each centre is as high as its radius, so the balls rest on the floor; keep the two equal when
// resizing one.
const Ball kBalls[] = {
    {{0.0f, 1.0f, 3.0f}, 1.0f, Rgb(200, 200, 210), 0.85f},
    {{-2.1f, 0.6f, 2.2f}, 0.6f, Rgb(40, 200, 90), 0.25f},
    {{1.9f, 0.5f, 1.6f}, 0.5f, Rgb(60, 90, 230), 0.3f},
    {{1.2f, 0.3f, 0.4f}, 0.3f, Rgb(240, 200, 40), 0.2f},
};
// Points from the scene towards the light, so it serves both as a shadow ray and in the shading
// products.
const Vec kLight = Unit({-0.6f, 1.0f, -0.5f});

// The nearest ball the ray meets beyond a small distance, or -1.
int HitBall(Vec from, Vec dir, float& t) {
    int hit = -1;
    t = 1e9f;
    for (int i = 0; i < static_cast<int>(std::size(kBalls)); ++i) {
        Vec o = from - kBalls[i].centre;
        float b = Dot(o, dir), c = Dot(o, o) - kBalls[i].radius * kBalls[i].radius;
        float disc = b * b - c;
        if (disc < 0) continue;
        // With a unit direction the quadratic's leading factor is 1, so this is the nearer root. A
        // ray starting inside a ball therefore does not hit it.
        float s = -b - std::sqrt(disc);
        // The small minimum stops a ray that leaves a surface from hitting that same surface
        // through rounding.
        if (s > 1e-3f && s < t) {
            t = s;
            hit = i;
        }
    }
    return hit;
}

bool InShadow(Vec point) {
    float t;
    return HitBall(point, kLight, t) >= 0;
}

Colour Sky(Vec dir) {
    float up = Clamp01(dir.y * 1.6f);
    return Mix(Rgb(250, 170, 120), Rgb(40, 60, 150), std::sqrt(up));
}

Colour Trace(Vec from, Vec dir, int depth) {
    float tBall;
    int ball = HitBall(from, dir, tBall);
    // Level and rising rays never reach the floor, and the cut-off avoids dividing by almost zero.
    // From a height of 1.6 with dir.y = -0.2 the distance is 8.
    float tFloor = dir.y < -1e-4f ? -from.y / dir.y : 1e9f;
    if (ball < 0 && tFloor >= 1e9f) return Sky(dir);
    if (ball >= 0 && tBall < tFloor) {
        const Ball& b = kBalls[ball];
        Vec p = from + dir * tBall;
        Vec n = Unit(p - b.centre);
        float diffuse = std::max(0.0f, Dot(n, kLight));
        if (diffuse > 0 && InShadow(p)) diffuse = 0;
        Vec reflected = dir - n * (2 * Dot(dir, n));
        float shine = std::pow(std::max(0.0f, Dot(reflected, kLight)), 40.0f);
        Colour own = b.colour * (0.15f + 0.85f * diffuse);
        // At depth 0 the sky stands in for the reflection, which ends the recursion.
        Colour mirrored = depth > 0 ? Trace(p, reflected, depth - 1) : Sky(reflected);
        return Mix(own, mirrored, b.mirror) + Rgb(255, 255, 255) * shine;
    }
    // The chequered floor, fading into a haze at the horizon.
    Vec p = from + dir * tFloor;
    // Floor, not a plain cast, keeps the squares even across zero: -0.5 gives -1, which is odd,
    // while 0.5 gives 0.
    bool dark = (static_cast<int>(std::floor(p.x)) + static_cast<int>(std::floor(p.z))) & 1;
    Colour floor = dark ? Rgb(150, 20, 40) : Rgb(240, 230, 200);
    float lit = InShadow(p) ? 0.35f : 1.0f;
    Colour c = floor * (0.3f + 0.7f * lit * kLight.y);
    if (depth > 0) c = Mix(c, Trace(p, dir - Vec{0, 2 * dir.y, 0}, depth - 1), 0.15f);
    // Haze starts at distance 8 and is complete at 38; at 23 floor and sky mix equally.
    return Mix(c, Sky(dir), Clamp01((tFloor - 8) / 30));
}

}  // namespace

Picture DrawSpheres() {
    Picture p(kW, kH);
    const Vec eye{0.0f, 1.6f, -3.5f};
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            // four rays a pixel smooth the edges of the balls and the squares
            Colour sum;
            for (int s = 0; s < 4; ++s) {
                // The low bit of s picks the left or right sample and the high bit the upper or
                // lower one, at 0.25 and 0.75 of the pixel.
                float sx = (static_cast<float>(x) + 0.25f + 0.5f * static_cast<float>(s & 1)) / kW * 2 - 1;
                float sy = (static_cast<float>(y) + 0.25f + 0.5f * static_cast<float>(s >> 1)) / kH * 2 - 1;
                // the picture fills a 4:3 screen whatever the shape of its pixels
                Vec dir = Unit({sx * 1.333f, -sy * 1.0f - 0.18f, 1.7f});
                sum = sum + Trace(eye, dir, 3);
            }
            p.At(x, y) = sum * 0.25f;
        }
    }
    return p;
}

}  // namespace packpictures
