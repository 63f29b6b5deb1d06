#include "platform/frontends/sdl/sdl_audio.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "platform/frontends/sdl/quiet_stderr.h"
#include "platform/machine/mixer.h"

namespace pc::frontends {

using namespace pc::machine;

namespace {
constexpr int kWantedRateHz = 48000;
// About 43 ms at 48 kHz: each block wakes the sound thread, and a wake costs far more than
// mixing a quiet block, so blocks are as long as sound can lag behind the picture unnoticed.
constexpr int kBlockFrames = 2048;
// Events are stamped with the machine time and queued a moment later; a block is rendered
// only once the machine is this far past its end, so every event of it is in the queue.
constexpr int64_t kMarginNs = 2'000'000;
// A device that asks early is held until the machine is this much further on, so that one
// whose clock runs a little fast (SDL's dummy device asks every 42 ms for 42.7 ms of sound)
// waits once every few dozen blocks instead of once a block.
constexpr int64_t kEarlySlackNs = 8'000'000;
// A device that runs slower than the clock (or a stalled process) falls behind; past this
// the feed skips ahead rather than letting the delay grow.
constexpr int64_t kMaxLagNs = 250'000'000;
}  // namespace

struct SdlAudio::Feed {
    SDL_AudioDeviceID device = 0;
    uint32_t rate = kWantedRateHz;
    bool subsystem = false;
    Machine* machine = nullptr;
    std::shared_ptr<Mixer> mixer;
    bool started = false;
    std::atomic<int64_t> renderedNs{-1};

    static void Callback(void* user, Uint8* stream, int len) {
        static_cast<Feed*>(user)->Fill(reinterpret_cast<int16_t*>(stream), static_cast<size_t>(len) / 2);
    }

    void Fill(int16_t* out, size_t frames) {
        if (!mixer) {
            std::fill(out, out + frames, int16_t{0});
            return;
        }
        int64_t blockNs = static_cast<int64_t>(frames) * 1'000'000'000 / rate;
        int64_t now = NowNs(*machine);
        if (!started) {
            mixer->SetStartNs(now - blockNs - kMarginNs);
            started = true;
        }
        int64_t endNs = mixer->PositionNs() + blockNs;
        if (now - endNs > kMaxLagNs) {
            mixer->SetStartNs(now - blockNs - kMarginNs);
            endNs = now - kMarginNs;
        }
        // A device that asks early (one that runs faster than the clock, or a file written
        // as fast as it can be) waits for the machine to reach the block's end.
        if (endNs + kMarginNs > now) {
            for (int64_t left = endNs + kMarginNs + kEarlySlackNs - now; left > 0;
                 left = endNs + kMarginNs + kEarlySlackNs - NowNs(*machine))
                std::this_thread::sleep_for(std::chrono::nanoseconds(left));
        }
        mixer->Render(out, frames);
        renderedNs.store(endNs);
    }
};

SdlAudio::SdlAudio() : feed_(std::make_unique<Feed>()) {}

SdlAudio::~SdlAudio() { Close(); }

bool SdlAudio::Open(std::string& error) {
    QuietStandardError quiet;
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // the front ends answer signals themselves
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = SDL_GetError();
        return false;
    }
    feed_->subsystem = true;
    SDL_AudioSpec want{}, have{};
    want.freq = kWantedRateHz;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = kBlockFrames;
    want.callback = &Feed::Callback;
    want.userdata = feed_.get();
    feed_->device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (feed_->device == 0) {
        error = SDL_GetError();
        Close();
        return false;
    }
    feed_->rate = static_cast<uint32_t>(have.freq);
    return true;
}

uint32_t SdlAudio::RateHz() const { return feed_->rate; }

void SdlAudio::Start(Machine& m) {
    if (!feed_->device) return;
    SDL_LockAudioDevice(feed_->device);
    feed_->machine = &m;
    feed_->mixer = m.mixer;
    feed_->started = false;
    SDL_UnlockAudioDevice(feed_->device);
    SDL_PauseAudioDevice(feed_->device, 0);
}

int64_t SdlAudio::RenderedUpToNs() const { return feed_->renderedNs.load(); }

void SdlAudio::Close() {
    if (feed_->device) {
        SDL_CloseAudioDevice(feed_->device);
        feed_->device = 0;
    }
    feed_->mixer.reset();
    feed_->machine = nullptr;
    if (feed_->subsystem) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        feed_->subsystem = false;
    }
}

machine::MachineConfig SdlAudio::OpenForMachine() {
    std::string error;
    bool sound = Open(error);
    whyNone_ = sound ? std::string() : error.empty() ? std::string("no reason given") : error;
    machine::MachineConfig config;
    config.clock = machine::ClockKind::Real;
    config.hasAudio = sound;
    config.hasAdlib = sound;
    config.mixAudio = sound;
    if (sound) config.audioRateHz = RateHz();
    return config;
}

}  // namespace pc::frontends
