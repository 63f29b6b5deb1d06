// One mixer for the machine's sound: the speaker's square wave (and the console bell), the
// OPL2 emulator and a MOD module, all driven by timestamped events so that short tones keep
// their length. A real-time front end pulls samples from it; the harness renders offline.
#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/mod_player.h"

class Copl;

namespace pc::machine {

// A loaded module, rendered at its own rate and resampled to the mixer's.
class ModSource {
public:
    ~ModSource();
    // A module from its bytes: 0, or -2 not a module, -3 out of memory.
    static int LoadBytes(std::string_view bytes, std::shared_ptr<ModSource>& out);
    void Start(uint32_t rateHz, ModOutput output, bool repeat);
    void SetVolume(int channel, uint8_t volume);
    // Adds frames of output at outRate into mix.
    void Render(int32_t* mix, size_t frames, uint32_t outRate);

private:
    void* context_ = nullptr;
    uint32_t rate_ = 10000;
    ModOutput output_ = ModOutput::Digital;
    bool repeat_ = true;
    bool started_ = false;
    int lastLoop_ = 0;
    std::vector<int16_t> block_;
    size_t blockPos_ = 0;
    double frac_ = 0;  // position between two source samples
    int16_t prev_ = 0, next_ = 0;
    int16_t Pull();
};

class Mixer {
public:
    Mixer(uint32_t rateHz, bool fm);
    ~Mixer();

    uint32_t RateHz() const { return rate_; }

    void Speaker(int64_t tNs, bool on, uint32_t hz);
    void Bell(int64_t tNs);
    void OplWrite(int64_t tNs, uint8_t reg, uint8_t value);
    void ModStart(int64_t tNs, std::shared_ptr<ModSource> source, uint32_t rateHz, ModOutput output,
                  bool repeat);
    void ModStop(int64_t tNs);
    void ModVolume(int64_t tNs, int channel, uint8_t volume);

    // Renders the next frames (mono, 16 bit); the first frame plays at startNs.
    void Render(int16_t* out, size_t frames);
    void SetStartNs(int64_t ns);
    int64_t PositionNs();

private:
    enum class Kind { Speaker, Bell, Opl, ModStart, ModStop, ModVolume };
    struct Event {
        int64_t tNs = 0;
        Kind kind = Kind::Speaker;
        uint32_t a = 0, b = 0;
        std::shared_ptr<ModSource> source;
        ModOutput output = ModOutput::Digital;
    };
    static Event Make(int64_t t, Kind kind, uint32_t a = 0, uint32_t b = 0);
    void Push(Event e);
    void Apply(const Event& e);
    void Synthesize(int32_t* mix, size_t frames);
    bool Silent() const;

    std::mutex lock_;
    uint32_t rate_;
    std::deque<Event> events_;
    int64_t startNs_ = 0;
    uint64_t position_ = 0;  // frames rendered
    // speaker
    bool gate_ = false;
    double speakerHz_ = 0, speakerPhase_ = 0, speakerLevel_ = 0;
    // bell
    uint64_t bellUntil_ = 0;
    double bellPhase_ = 0, bellLevel_ = 0;
    // FM: the chip is emulated from the first write until it has been silent for a second
    // with no channel keyed on; the next write wakes it.
    void NoteOplWrite(uint8_t reg, uint8_t value);
    void NoteOplOutput(const int16_t* samples, size_t frames);
    std::unique_ptr<Copl> opl_;
    bool oplAwake_ = false;
    uint16_t oplKeysOn_ = 0;  // bits 0-8 the channels (B0h-B8h), bit 9 the drums (BDh)
    uint64_t oplSilentFrames_ = 0;
    std::vector<int16_t> oplBuffer_;
    // music
    std::shared_ptr<ModSource> mod_;
    std::vector<int32_t> mix_;  // the block being mixed, kept from block to block
};

}  // namespace pc::machine
