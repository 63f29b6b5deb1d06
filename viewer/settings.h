// The viewer shell's settings and flags, one instance for the whole run.
#pragma once
#include <cstdint>
#include <string>

namespace viewer {

struct ViewerSettings {
    uint8_t DisplaySpeed = 0;  // 0 FAST, 1 MEDiUM, 2 SLOW
    uint8_t VolumeLevel = 8;   // 1..10; the player gets VolumeLevel x 20
    bool SoundOn = true;
    std::string ExtMask = "ZEN";  // always three characters
    bool NextTrack = true;        // true: ZENTO1.MOD plays next, false: ZENTO2.MOD
    uint16_t RosterDelay = 4500;
    bool RipViewerFound = false;
    bool Music1Found = false, Music2Found = false;
    uint16_t MusicDevice = 0;  // 255: "No sound"
};

ViewerSettings& Settings();

}  // namespace viewer
