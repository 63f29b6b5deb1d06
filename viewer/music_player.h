// The MOD music player the viewer drives: its device menu, play, volume and stop.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace viewer {

// Output devices of the player's menu.
constexpr uint16_t kDeviceDigital = 1;
constexpr uint16_t kDevicePcSpeaker = 2;
constexpr uint16_t kDeviceNoSound = 255;

// MusicPlay's status.
constexpr uint16_t kMusicPlaying = 0, kMusicNotAModule = 1, kMusicAlreadyPlaying = 2,
                   kMusicOutOfMemory = 4;

// One entry of the device menu.
struct MusicDevice {
    char letter;
    const char* name;
    uint16_t number;
};

// The player's record in the viewer's state: the outputs MusicInit found.
struct MusicPlayerState {
    std::vector<MusicDevice> devices;
};

// Finds the outputs this machine has and makes sure the music stops at every end of the
// program.
void MusicInit();
// Shows the device menu on the console and waits for a listed letter.
void MusicSelectDevice(uint16_t& device);
// Loads the whole module and starts it; play mode 4 repeats it from its first order forever.
void MusicPlay(uint16_t& status, uint16_t device, uint16_t rate, uint8_t optionFlag,
               uint8_t playMode, const std::string& fileName);
// Channel volumes 0-255, at once; they last until the next MusicPlay.
void MusicSetVolume(uint8_t v1, uint8_t v2, uint8_t v3, uint8_t v4);
void MusicStop();

}  // namespace viewer
