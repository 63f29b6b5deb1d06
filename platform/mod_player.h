// MOD module playback into the machine's sound mixer. The module renders at the rate the
// caller asks for and is resampled to the output.
#pragma once
#include <cstdint>
#include <string_view>

namespace pc {

enum class ModOutput { None, Digital, Speaker };

// The outputs this machine has: Digital when it has a sound device, Speaker always but
// without sound when there is none.
bool HasDigitalOutput();

// Loads a module file of the current directory (by its DOS name). 0 on success, else a
// negative code: -1 missing or unreadable, -2 not a module, -3 out of memory.
int ModLoad(std::string_view dosName);
// Starts the loaded module at rate Hz on an output; repeat plays it from its first order
// again at its end.
void ModStart(ModOutput output, uint32_t rateHz, bool repeat);
void ModStop();  // stops and releases the module; nothing when none plays
bool ModPlaying();
// Channel volumes 0-255, applied at once.
void ModSetChannelVolume(int channel, uint8_t volume);

}  // namespace pc
