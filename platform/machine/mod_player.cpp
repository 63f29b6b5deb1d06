// MOD playback: modules load through libxmp here; the mixer renders them.
#include "platform/mod_player.h"

#include "platform/machine/dos_names.h"
#include "platform/machine/machine.h"
#include "platform/machine/mixer.h"
#include "platform/machine/pack_disk.h"

namespace pc {

using namespace pc::machine;

// Not a plain query: asking on a machine without audio also leaves a mark in
// music.askedWithoutSound.
bool HasDigitalOutput() {
    Machine& m = TheMachine();
    if (!m.config.hasAudio) m.music.askedWithoutSound = true;
    return m.config.hasAudio;
}

// Gives -1 when the name is missing, a directory or unreadable, else the result of LoadBytes. On
// any failure the module loaded earlier stays in place.
int ModLoad(std::string_view dosName) {
    Machine& m = TheMachine();
    auto entry = FindEntry(dosName);
    if (!entry || (entry->attributes & attr::kDirectory)) return -1;
    // A module is read whole from the disk, whichever it is, and loaded from those bytes.
    std::unique_ptr<PackReader> reader;
    uint64_t size = 0;
    if (TheDisk().Open(entry->hostName, false, reader) != 0 || reader->Size(size) != 0) return -1;
    std::string bytes(static_cast<size_t>(size), '\0');
    size_t actual = 0;
    if (reader->Read(bytes.data(), bytes.size(), actual) != 0) return -1;
    // A read may end short of the size asked for; the zero padding must not reach the loader.
    bytes.resize(actual);
    std::shared_ptr<ModSource> source;
    int result = ModSource::LoadBytes(bytes, source);
    if (result == 0) m.music.loaded = std::move(source);
    return result;
}

void ModStart(ModOutput output, uint32_t rateHz, bool repeat) {
    Machine& m = TheMachine();
    CatchUp(m);
    if (!m.music.loaded) return;
    m.music.playing = output != ModOutput::None;
    if (m.mixer && m.music.playing) m.mixer->ModStart(NowNs(m), m.music.loaded, rateHz, output, repeat);
    // A start uses up the loaded module, even with ModOutput::None. The mixer's event holds its
    // own share, and a further ModStart returns early until the next ModLoad.
    m.music.loaded.reset();
}

void ModStop() {
    Machine& m = TheMachine();
    CatchUp(m);
    // Comes before the playing check, so that a module loaded but never started is dropped too.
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
