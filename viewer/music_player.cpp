/*
 * Offers the output devices in a menu, starts and stops modules and sets their channel volumes by
 * passing each request to the platform's module player, and logs the calls. MusicInit must run
 * first, because it fills the device list in the viewer's shared state that the menu prints and
 * matches letters against. The number chosen there is what MusicPlay can turn into an output.
 */
#include "viewer/music_player.h"

#include <vector>

#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/mod_player.h"
#include "platform/program.h"
#include "viewer/viewer_state.h"

namespace viewer {

namespace {

MusicPlayerState& Player() { return Viewer().music; }

void Log(const std::string& details) { pc::LogEvent("music", details); }

}  // namespace

// Called once when the program starts; the exit action stops the music on every end, a
// run-time error included.
void MusicInit() {
    MusicPlayerState& player = Player();
    // Starting from an empty list keeps a second call from listing a device twice.
    player.devices.clear();
    // The speaker's sound comes out of the same audio device, so both need it.
    if (pc::HasDigitalOutput()) {
        player.devices.push_back({'D', "Digital sound output", kDeviceDigital});
        player.devices.push_back({'P', "PC Speaker", kDevicePcSpeaker});
    }
    player.devices.push_back({'N', "No sound", kDeviceNoSound});
    pc::AddExitAction([] {
        if (pc::ModPlaying()) MusicStop();  // logged, as every stop of the music is
        else pc::ModStop();
    });
    Log("MusicInit");
}

void MusicSelectDevice(uint16_t& device) {
    const MusicPlayerState& player = Player();
    for (const MusicDevice& d : player.devices) pc::WriteLine(std::string("  ") + d.letter + "  " + d.name);
    pc::WriteLine();
    pc::Write("Select an output device : ");
    // The loop ends only on a listed letter; other keys are dropped without an echo, and device is
    // written just before the return. With no digital output only N, in either case, is accepted.
    for (;;) {
        while (!pc::KeyPressed()) {
        }
        uint8_t key = pc::ReadKey();
        if (key == 0) {
            pc::ReadKey();  // an extended key is no letter
            continue;
        }
        char upper = key >= 'a' && key <= 'z' ? static_cast<char>(key - 32) : static_cast<char>(key);
        for (const MusicDevice& d : player.devices) {
            if (d.letter != upper) continue;
            pc::WriteLine(std::string(1, upper));
            device = d.number;
            Log("MusicSelectDevice -> " + std::to_string(device));
            return;
        }
    }
}

void MusicPlay(uint16_t& status, uint16_t device, uint16_t rate, uint8_t optionFlag,
               uint8_t playMode, const std::string& fileName) {
    // A playing module is left alone and the new file is not even loaded, so a caller that wants
    // to change tunes calls MusicStop first.
    if (pc::ModPlaying()) {
        status = kMusicAlreadyPlaying;
    } else {
        int loaded = pc::ModLoad(fileName);
        // Only -3 means too little memory; every other negative result, whatever its cause, is
        // reported as not a module.
        if (loaded == -3) {
            status = kMusicOutOfMemory;
        } else if (loaded < 0) {
            status = kMusicNotAModule;
        } else {
            status = kMusicPlaying;
            // A number that is neither of the two devices, such as 255, plays with no output.
            pc::ModOutput output = device == kDeviceDigital     ? pc::ModOutput::Digital
                                   : device == kDevicePcSpeaker ? pc::ModOutput::Speaker
                                                                : pc::ModOutput::None;
            pc::ModStart(output, rate, playMode == 4);
        }
    }
    Log("MusicPlay " + std::to_string(device) + " " + std::to_string(rate) + " " +
        std::to_string(optionFlag) + " " + std::to_string(playMode) + " " + fileName + " -> " +
        std::to_string(status));
}

void MusicSetVolume(uint8_t v1, uint8_t v2, uint8_t v3, uint8_t v4) {
    uint8_t volumes[4] = {v1, v2, v3, v4};
    for (int ch = 0; ch < 4; ++ch) pc::ModSetChannelVolume(ch, volumes[ch]);
    Log("MusicSetVolume " + std::to_string(v1) + " " + std::to_string(v2) + " " +
        std::to_string(v3) + " " + std::to_string(v4));
}

void MusicStop() {
    pc::ModStop();
    Log("MusicStop");
}

}  // namespace viewer
