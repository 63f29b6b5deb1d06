#include "platform/machine/mixer.h"

#include <adplug/emuopl.h>
#include <xmp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace pc::machine {

namespace {

// Frames times 10^9 leaves 64 bits after four days at 48 kHz.
int64_t FramesToNs(uint64_t frames, uint32_t rateHz) {
    return static_cast<int64_t>(static_cast<unsigned __int128>(frames) * 1'000'000'000ULL / rateHz);
}

}  // namespace

// --- ModSource --------------------------------------------------------------------------------

ModSource::~ModSource() {
    if (!context_) return;
    auto ctx = static_cast<xmp_context>(context_);
    if (started_) xmp_end_player(ctx);
    xmp_release_module(ctx);
    xmp_free_context(ctx);
}

namespace {

// A module loaded by one of libxmp's loaders into a fresh context: 0, or -1 missing or
// unreadable, -2 not a module, -3 out of memory.
template <typename Loader>
int LoadInto(void*& context, Loader load) {
    xmp_context ctx = xmp_create_context();
    if (!ctx) return -3;
    int result = load(ctx);
    if (result < 0) {
        xmp_free_context(ctx);
        return result == -XMP_ERROR_SYSTEM ? -1 : -2;
    }
    context = ctx;
    return 0;
}

}  // namespace

int ModSource::LoadBytes(std::string_view bytes, std::shared_ptr<ModSource>& out) {
    auto source = std::make_shared<ModSource>();
    // libxmp copies what it keeps: the bytes need not outlive the load.
    int result = LoadInto(source->context_, [&](xmp_context ctx) {
        return xmp_load_module_from_memory(ctx, bytes.data(), static_cast<long>(bytes.size()));
    });
    if (result == 0) out = source;
    return result;
}

void ModSource::Start(uint32_t rateHz, ModOutput output, bool repeat) {
    auto ctx = static_cast<xmp_context>(context_);
    rate_ = std::clamp<uint32_t>(rateHz, 4000, 48000);
    output_ = output;
    repeat_ = repeat;
    if (xmp_start_player(ctx, static_cast<int>(rate_), XMP_FORMAT_MONO) == 0) started_ = true;
    xmp_set_player(ctx, XMP_PLAYER_INTERP, XMP_INTERP_LINEAR);
    lastLoop_ = 0;
}

void ModSource::SetVolume(int channel, uint8_t volume) {
    if (!started_) return;
    xmp_channel_vol(static_cast<xmp_context>(context_), channel, volume * 100 / 255);
}

int16_t ModSource::Pull() {
    if (blockPos_ >= block_.size()) {
        auto ctx = static_cast<xmp_context>(context_);
        block_.clear();
        blockPos_ = 0;
        if (!started_ || xmp_play_frame(ctx) != 0) return 0;
        xmp_frame_info info;
        xmp_get_frame_info(ctx, &info);
        if (info.loop_count != lastLoop_) {
            lastLoop_ = info.loop_count;
            // Repeat from the first order, not from the module's restart position.
            if (repeat_) xmp_restart_module(ctx);
            else started_ = false;
        }
        auto* samples = static_cast<const int16_t*>(info.buffer);
        block_.assign(samples, samples + info.buffer_size / 2);
        if (block_.empty()) return 0;
    }
    int16_t s = block_[blockPos_++];
    if (output_ == ModOutput::Speaker) {
        // A speaker driven by pulse widths: a few coarse levels, no smoothing.
        int level = (s + 32768) * 6 / 65536;
        s = static_cast<int16_t>(level * 65535 / 6 - 32768);
    }
    return s;
}

void ModSource::Render(int32_t* mix, size_t frames, uint32_t outRate) {
    if (!started_) return;
    double step = static_cast<double>(rate_) / outRate;
    for (size_t i = 0; i < frames; ++i) {
        frac_ += step;
        while (frac_ >= 1.0) {
            frac_ -= 1.0;
            prev_ = next_;
            next_ = Pull();
        }
        double v = output_ == ModOutput::Speaker ? prev_ : prev_ + (next_ - prev_) * frac_;
        mix[i] += static_cast<int32_t>(v * 0.7);
    }
}

// --- Mixer ---------------------------------------------------------------------------------------

Mixer::Mixer(uint32_t rateHz, bool fm) : rate_(rateHz) {
    if (fm) {
        // The MAME YM3812 core: a model of the OPL2 itself, mono, at the output rate.
        auto chip = std::make_unique<CEmuopl>(static_cast<int>(rate_), true, false);
        chip->settype(Copl::TYPE_OPL2);
        chip->init();
        opl_ = std::move(chip);
    }
}

Mixer::~Mixer() = default;

void Mixer::Push(Event e) {
    std::lock_guard<std::mutex> hold(lock_);
    events_.push_back(std::move(e));
}

Mixer::Event Mixer::Make(int64_t t, Kind kind, uint32_t a, uint32_t b) {
    Event e;
    e.tNs = t;
    e.kind = kind;
    e.a = a;
    e.b = b;
    return e;
}

void Mixer::Speaker(int64_t t, bool on, uint32_t hz) { Push(Make(t, Kind::Speaker, on ? 1u : 0u, hz)); }
void Mixer::Bell(int64_t t) { Push(Make(t, Kind::Bell)); }
void Mixer::OplWrite(int64_t t, uint8_t reg, uint8_t value) { Push(Make(t, Kind::Opl, reg, value)); }
void Mixer::ModStart(int64_t t, std::shared_ptr<ModSource> source, uint32_t rateHz,
                     ModOutput output, bool repeat) {
    Event e = Make(t, Kind::ModStart, rateHz, repeat ? 1u : 0u);
    e.source = std::move(source);
    e.output = output;
    Push(std::move(e));
}
void Mixer::ModStop(int64_t t) { Push(Make(t, Kind::ModStop)); }
void Mixer::ModVolume(int64_t t, int channel, uint8_t volume) {
    Push(Make(t, Kind::ModVolume, static_cast<uint32_t>(channel), volume));
}

void Mixer::SetStartNs(int64_t ns) {
    std::lock_guard<std::mutex> hold(lock_);
    startNs_ = ns;
    position_ = 0;
}

int64_t Mixer::PositionNs() {
    std::lock_guard<std::mutex> hold(lock_);
    return startNs_ + FramesToNs(position_, rate_);
}

void Mixer::Apply(const Event& e) {
    switch (e.kind) {
        case Kind::Speaker:
            gate_ = e.a != 0;
            if (gate_) speakerHz_ = e.b;
            break;
        case Kind::Bell: bellUntil_ = position_ + rate_ / 10; break;
        case Kind::Opl:
            if (opl_) opl_->write(static_cast<int>(e.a), static_cast<int>(e.b));
            NoteOplWrite(static_cast<uint8_t>(e.a), static_cast<uint8_t>(e.b));
            break;
        case Kind::ModStart:
            mod_ = e.source;
            if (mod_) mod_->Start(e.a, e.output, e.b != 0);
            break;
        case Kind::ModStop: mod_.reset(); break;
        case Kind::ModVolume:
            if (mod_) mod_->SetVolume(static_cast<int>(e.a), static_cast<uint8_t>(e.b));
            break;
    }
}

void Mixer::Synthesize(int32_t* mix, size_t frames) {
    // The speaker's square wave; its level follows the gate over a quarter millisecond, so
    // edges do not click but a 2 ms tone is still a whole tone.
    const double ramp = 1.0 / (rate_ / 4000.0);
    const double nyquist = rate_ / 2.0;
    for (size_t i = 0; i < frames; ++i) {
        double target = gate_ && speakerHz_ < nyquist ? 1.0 : 0.0;
        speakerLevel_ += std::clamp(target - speakerLevel_, -ramp, ramp);
        if (speakerLevel_ > 0) {
            speakerPhase_ += speakerHz_ / rate_;
            speakerPhase_ -= std::floor(speakerPhase_);
            mix[i] += static_cast<int32_t>((speakerPhase_ < 0.5 ? 7000 : -7000) * speakerLevel_);
        }
        bool bell = position_ + i < bellUntil_;
        bellLevel_ += std::clamp((bell ? 1.0 : 0.0) - bellLevel_, -ramp, ramp);
        if (bellLevel_ > 0) {
            bellPhase_ += 800.0 / rate_;
            bellPhase_ -= std::floor(bellPhase_);
            mix[i] += static_cast<int32_t>((bellPhase_ < 0.5 ? 5000 : -5000) * bellLevel_);
        }
    }
    // A chip nobody has written to, or one that has fallen silent, needs no emulation.
    if (opl_ && oplAwake_) {
        oplBuffer_.resize(frames);
        opl_->update(oplBuffer_.data(), static_cast<int>(frames));
        for (size_t i = 0; i < frames; ++i) mix[i] += oplBuffer_[i];
        NoteOplOutput(oplBuffer_.data(), frames);
    }
    if (mod_) mod_->Render(mix, frames, rate_);
}

void Mixer::NoteOplWrite(uint8_t reg, uint8_t value) {
    if (reg >= 0xB0 && reg <= 0xB8) {
        uint16_t bit = static_cast<uint16_t>(1u << (reg - 0xB0));
        oplKeysOn_ = static_cast<uint16_t>(value & 0x20 ? oplKeysOn_ | bit : oplKeysOn_ & ~bit);
    } else if (reg == 0xBD) {
        // Rhythm mode with any of its five drums struck.
        bool drums = (value & 0x20) && (value & 0x1F);
        oplKeysOn_ = static_cast<uint16_t>(drums ? oplKeysOn_ | 0x200 : oplKeysOn_ & ~0x200);
    }
    oplAwake_ = true;
    oplSilentFrames_ = 0;
}

// With every key off the envelopes only fall, so output that has stayed at zero for a second
// (longer than the slowest tremolo's period) stays there.
void Mixer::NoteOplOutput(const int16_t* samples, size_t frames) {
    if (oplKeysOn_ != 0 || std::any_of(samples, samples + frames, [](int16_t v) { return v != 0; })) {
        oplSilentFrames_ = 0;
        return;
    }
    oplSilentFrames_ += frames;
    if (oplSilentFrames_ >= rate_) oplAwake_ = false;
}

bool Mixer::Silent() const {
    return events_.empty() && !gate_ && speakerLevel_ <= 0 && bellLevel_ <= 0 && position_ >= bellUntil_ &&
           !oplAwake_ && !mod_;
}

void Mixer::Render(int16_t* out, size_t frames) {
    std::lock_guard<std::mutex> hold(lock_);
    // Nothing sounds and nothing is due: a device kept open while the program is quiet
    // costs no synthesis.
    if (Silent()) {
        std::fill(out, out + frames, int16_t{0});
        position_ += frames;
        return;
    }
    std::vector<int32_t>& mix = mix_;
    mix.assign(frames, 0);
    size_t done = 0;
    while (done < frames) {
        // Apply every event due at the current frame, then render up to the next one.
        int64_t nowNs = startNs_ + FramesToNs(position_, rate_);
        while (!events_.empty() && events_.front().tNs <= nowNs) {
            Apply(events_.front());
            events_.pop_front();
        }
        size_t run = frames - done;
        if (!events_.empty()) {
            int64_t dt = events_.front().tNs - startNs_;
            uint64_t frameOfEvent = static_cast<uint64_t>(
                (static_cast<unsigned __int128>(dt) * rate_ + 999'999'999) / 1'000'000'000ULL);
            if (frameOfEvent > position_) run = std::min<uint64_t>(run, frameOfEvent - position_);
            else run = std::min<size_t>(run, 1);
        }
        Synthesize(&mix[done], run);
        done += run;
        position_ += run;
    }
    for (size_t i = 0; i < frames; ++i) out[i] = static_cast<int16_t>(std::clamp(mix[i], -32768, 32767));
}

}  // namespace pc::machine
