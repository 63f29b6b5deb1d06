// MOD playback: modules load through libxmp here; the mixer renders them.
#include "platform/mod_player.h"

#include "platform/machine/dos_names.h"
#include "platform/machine/machine.h"
#include "platform/machine/memory_pack.h"
#include "platform/machine/mixer.h"

namespace pc {

using namespace pc::machine;

bool HasDigitalOutput() {
    Machine& m = TheMachine();
    if (!m.config.hasAudio) m.music.askedWithoutSound = true;
    return m.config.hasAudio;
}

int ModLoad(std::string_view dosName) {
    Machine& m = TheMachine();
    auto entry = FindEntry(dosName);
    if (!entry || (entry->attributes & attr::kDirectory)) return -1;
    std::shared_ptr<ModSource> source;
    const MemoryPack* pack = ShownMemoryPack();
    const MemoryPackFile* file = pack ? pack->Find(entry->hostName) : nullptr;
    int result = pack ? (file ? ModSource::LoadBytes(file->bytes, source) : -1) : ModSource::Load(entry->hostName, source);
    if (result == 0) m.music.loaded = std::move(source);
    return result;
}

void ModStart(ModOutput output, uint32_t rateHz, bool repeat) {
    Machine& m = TheMachine();
    CatchUp(m);
    if (!m.music.loaded) return;
    m.music.playing = output != ModOutput::None;
    if (m.mixer && m.music.playing) m.mixer->ModStart(NowNs(m), m.music.loaded, rateHz, output, repeat);
    m.music.loaded.reset();
}

void ModStop() {
    Machine& m = TheMachine();
    CatchUp(m);
    m.music.loaded.reset();
    if (!m.music.playing) return;
    m.music.playing = false;
    if (m.mixer) m.mixer->ModStop(NowNs(m));
}

bool ModPlaying() { return TheMachine().music.playing; }

void ModSetChannelVolume(int channel, uint8_t volume) {
    Machine& m = TheMachine();
    CatchUp(m);
    if (m.mixer && m.music.playing) m.mixer->ModVolume(NowNs(m), channel, volume);
}

}  // namespace pc
