#include "platform/frontends/gallery/tune_ogg.h"

#include <unistd.h>
#include <vorbis/vorbisenc.h>
#include <xmp.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>

#include "platform/frontends/write_all.h"

namespace pc::frontends {

namespace {

constexpr int kRateHz = 44100;
constexpr float kQuality = 0.4f;  // about 128 kbit/s of stereo
// The modules' channels are panned hard left and right, as on the Amiga; through headphones
// that is one ear each, so the stereo is brought in a little.
constexpr int kStereoSeparation = 70;

struct Context {
    xmp_context ctx = xmp_create_context();
    bool loaded = false, started = false;
    ~Context() {
        if (started) xmp_end_player(ctx);
        if (loaded) xmp_release_module(ctx);
        xmp_free_context(ctx);
    }
};

// The Ogg stream and its Vorbis encoder, set up and torn down as a whole.
class Encoder {
public:
    Encoder() {
        vorbis_info_init(&info_);
        ok_ = vorbis_encode_init_vbr(&info_, 2, kRateHz, kQuality) == 0;
        vorbis_comment_init(&comment_);
        if (!ok_) return;
        vorbis_analysis_init(&state_, &info_);
        vorbis_block_init(&state_, &block_);
        ogg_stream_init(&stream_, 0x5A454E54);  // any serial number: the file has one stream
        begun_ = true;
    }
    ~Encoder() {
        if (begun_) {
            ogg_stream_clear(&stream_);
            vorbis_block_clear(&block_);
            vorbis_dsp_clear(&state_);
        }
        vorbis_comment_clear(&comment_);
        vorbis_info_clear(&info_);
    }
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;

    bool Ready() const { return ok_; }

    // The three header packets, each Ogg page of them written out.
    bool Begin(int fd) {
        ogg_packet id, comments, code;
        vorbis_analysis_headerout(&state_, &comment_, &id, &comments, &code);
        ogg_stream_packetin(&stream_, &id);
        ogg_stream_packetin(&stream_, &comments);
        ogg_stream_packetin(&stream_, &code);
        ogg_page page;
        while (ogg_stream_flush(&stream_, &page) != 0)
            if (!WritePage(fd, page)) return false;
        return true;
    }

    // Interleaved signed 16-bit stereo samples; none ends the stream.
    bool Add(int fd, const int16_t* samples, int frames) {
        if (frames > 0) {
            float** buffer = vorbis_analysis_buffer(&state_, frames);
            for (int i = 0; i < frames; ++i) {
                buffer[0][i] = samples[2 * i] / 32768.0f;
                buffer[1][i] = samples[2 * i + 1] / 32768.0f;
            }
        }
        vorbis_analysis_wrote(&state_, frames);
        while (vorbis_analysis_blockout(&state_, &block_) == 1) {
            vorbis_analysis(&block_, nullptr);
            vorbis_bitrate_addblock(&block_);
            ogg_packet packet;
            bool ended = false;
            while (!ended && vorbis_bitrate_flushpacket(&state_, &packet) == 1) {
                ogg_stream_packetin(&stream_, &packet);
                // A page is read only when the stream gave one: a packet may fill none.
                ogg_page page;
                while (ogg_stream_pageout(&stream_, &page) != 0) {
                    if (!WritePage(fd, page)) return false;
                    ended = ended || ogg_page_eos(&page);
                }
            }
        }
        if (frames == 0) {
            ogg_page page;
            while (ogg_stream_flush(&stream_, &page) != 0)
                if (!WritePage(fd, page)) return false;
        }
        return true;
    }

private:
    static bool WritePage(int fd, const ogg_page& page) {
        return WriteAll(fd, page.header, static_cast<size_t>(page.header_len)) &&
               WriteAll(fd, page.body, static_cast<size_t>(page.body_len));
    }

    vorbis_info info_{};
    vorbis_comment comment_{};
    vorbis_dsp_state state_{};
    vorbis_block block_{};
    ogg_stream_state stream_{};
    bool ok_ = false, begun_ = false;
};

}  // namespace

bool WriteTuneOgg(std::string_view module, int fd, std::string& error) {
    Context player;
    // libxmp copies what it keeps: the bytes need not outlive the load.
    if (xmp_load_module_from_memory(player.ctx, module.data(), static_cast<long>(module.size())) != 0) {
        error = "libxmp cannot read it as a module";
        return false;
    }
    player.loaded = true;
    if (xmp_start_player(player.ctx, kRateHz, 0) != 0) {
        error = "libxmp cannot play it";
        return false;
    }
    player.started = true;
    xmp_set_player(player.ctx, XMP_PLAYER_INTERP, XMP_INTERP_LINEAR);
    xmp_set_player(player.ctx, XMP_PLAYER_MIX, kStereoSeparation);

    Encoder encoder;
    if (!encoder.Ready()) {
        error = "libvorbis refuses the encoding";
        return false;
    }
    if (!encoder.Begin(fd)) {
        error = std::strerror(errno);
        return false;
    }
    const int64_t longestFrames = int64_t{kLongestTuneSeconds} * kRateHz;
    int64_t frames = 0;
    // The song ends where it would start over: libxmp counts that as a loop.
    while (frames < longestFrames && xmp_play_frame(player.ctx) == 0) {
        xmp_frame_info info;
        xmp_get_frame_info(player.ctx, &info);
        if (info.loop_count > 0) break;
        int count = info.buffer_size / 4;
        if (!encoder.Add(fd, static_cast<const int16_t*>(info.buffer), count)) {
            error = std::strerror(errno);
            return false;
        }
        frames += count;
    }
    if (!encoder.Add(fd, nullptr, 0)) {
        error = std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace pc::frontends
