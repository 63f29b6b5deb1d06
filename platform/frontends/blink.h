// The VGA's blink counters: the cursor turns every 8 frames, blinking characters every 16,
// at 70 frames a second.
#pragma once
#include <cstdint>

namespace pc::frontends {

struct BlinkPhase {
    bool characters = true, cursor = true;  // in the visible half
    bool operator==(const BlinkPhase&) const = default;
};

inline BlinkPhase BlinkPhaseAt(int64_t ns) {
    auto frame = static_cast<int64_t>(static_cast<__int128>(ns) * 70 / 1'000'000'000);
    return {(frame / 16) % 2 == 0, (frame / 8) % 2 == 0};
}

// The time the blink counters next turn when they turn every `frames` VGA frames (8 for the
// cursor, 16 for blinking characters).
inline int64_t NextBlinkTurnNs(int64_t now, int64_t frames) {
    int64_t frame = now * 70 / 1'000'000'000;
    int64_t next = (frame / frames + 1) * frames;
    return (next * 1'000'000'000 + 69) / 70;
}

}  // namespace pc::frontends
