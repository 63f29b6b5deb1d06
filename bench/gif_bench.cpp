// Decodes eight 1024x768 pictures of different kinds with the viewer's GIF reader (into the
// emulated VBE memory of mode 105h) and with giflib's DGifSlurp (into memory), checks that both
// give the indices that were written, and prints the time ratio ours / giflib per kind and in
// all. Each kind runs in a process of its own, so that one picture's tables and caches give
// nothing to the next; within it both decoders take best of five batches of the same files.
#include <gif_lib.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/machine/machine.h"
#include "tools/gif_writer/gif_writer.h"
#include "viewer/gif_reader.h"
#include "viewer/video_modes.h"

namespace {

namespace gw = gif_writer;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1024, kHeight = 768;

uint32_t Random(uint32_t& seed) {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
}

int Clamp(double v, int levels) { return std::clamp(static_cast<int>(v / 256.0 * levels), 0, levels - 1); }

// A continuous-tone scene with grain, mapped to a 3-3-2 colour cube as a photo would be:
// LZW strings stay short, as they do in real photographs.
gw::Bytes PhotoLike() {
    uint32_t seed = 12345;
    return gw::Pixels(kWidth, kHeight, [&](int x, int y) {
        double grain = static_cast<double>(Random(seed) & 0xFF) / 255.0 * 40.0 - 20.0;
        double r = 128 + 100 * std::sin(x * 0.011 + y * 0.004) + grain;
        double g = 128 + 90 * std::cos(x * 0.006 - y * 0.013) + grain;
        double b = 128 + 110 * std::sin((x + y) * 0.008) * std::cos(y * 0.003) + grain;
        return Clamp(r, 8) << 5 | Clamp(g, 8) << 2 | Clamp(b, 4);
    });
}

struct Kind {
    const char* name;
    int entries;  // of the global table
    bool interlaced;
    std::function<gw::Bytes()> pixels;
};

const Kind kKinds[] = {
    {"smooth gradient", 256, false,
     [] { return gw::Pixels(kWidth, kHeight, [](int x, int y) { return (x + 2 * y) / 7 & 0xFF; }); }},
    {"noisy gradient", 256, false,
     [] {
         uint32_t seed = 7;
         return gw::Pixels(kWidth, kHeight, [&](int x, int y) {
             return std::clamp((x + y) / 7 + static_cast<int>(Random(seed) % 7) - 3, 0, 255);
         });
     }},
    {"pure noise", 256, false,
     [] {
         uint32_t seed = 99;
         return gw::Pixels(kWidth, kHeight, [&](int, int) { return Random(seed) & 0xFF; });
     }},
    {"photo-like", 256, false, PhotoLike},
    {"photo-like interlaced", 256, true, PhotoLike},
    {"4 colours", 4, false,
     [] {
         return gw::Pixels(kWidth, kHeight, [](int x, int y) {
             int dx = x - 512, dy = y - 384;
             return (dx * dx + dy * dy) / 9000 % 3 + ((x / 64 + y / 64) % 5 == 0);
         });
     }},
    {"16-colour dither", 16, false,
     [] {
         // A gradient ordered-dithered with a 4x4 Bayer matrix into 16 levels.
         static const int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
         return gw::Pixels(kWidth, kHeight, [](int x, int y) {
             int level = (x * 15 * 16 / kWidth + y * 4 / kHeight * 16) + kBayer[y & 3][x & 3];
             return std::min(level / 16, 15);
         });
     }},
    {"64-colour cells", 64, false,
     [] {
         std::vector<uint8_t> cells(64 * 48);
         uint32_t seed = 5;
         for (uint8_t& c : cells) c = static_cast<uint8_t>(Random(seed) % 64);
         return gw::Pixels(kWidth, kHeight, [&](int x, int y) { return cells[(y / 16) * 64 + x / 16]; });
     }},
};

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

struct Figures {
    double fileKb = 0, ours = 0, theirs = 0;
    bool same = false;
};

// The child's whole work for one kind: write the file, time both decoders, compare.
Figures Measure(const Kind& kind, int rounds) {
    gw::Gif gif = gw::OneImage(kWidth, kHeight, kind.pixels(), kind.entries);
    gw::FirstImage(gif).interlaced = kind.interlaced;
    const gw::Bytes pixels = gw::FirstImage(gif).pixels;
    const std::string name = "BENCH.GIF";
    gw::Bytes file = gw::Encode(gif);
    Figures f;
    f.fileKb = file.size() / 1024.0;
    if (!gw::WriteFile(name, file)) return f;

    static uint8_t fileBuffer[viewer::kGifFileBufferBytes];
    pc::machine::ResetMachine(pc::machine::MachineConfig{});
    if (!viewer::SetVideoMode(0x105)) return f;
    f.ours = f.theirs = 1e9;
    for (int batch = 0; batch < 5; ++batch) {
        auto start = Clock::now();
        for (int i = 0; i < rounds; ++i)
            if (viewer::DecodeGif(name, fileBuffer) != viewer::kGifOk) return f;
        f.ours = std::min(f.ours, Seconds(Clock::now() - start) / rounds);

        start = Clock::now();
        for (int i = 0; i < rounds; ++i) {
            int error = 0;
            GifFileType* g = DGifOpenFileName(name.c_str(), &error);
            if (!g || DGifSlurp(g) != GIF_OK) return f;
            DGifCloseFile(g, &error);
        }
        f.theirs = std::min(f.theirs, Seconds(Clock::now() - start) / rounds);
    }

    // Both must agree with the picture that was written (DGifSlurp puts an interlaced image's
    // rows in picture order too).
    const auto& vram = pc::machine::TheMachine().video.vram;
    int error = 0;
    GifFileType* g = DGifOpenFileName(name.c_str(), &error);
    DGifSlurp(g);
    const GifByteType* raster = g->SavedImages[0].RasterBits;
    f.same = true;
    for (size_t y = 0; y < kHeight; ++y)
        for (size_t x = 0; x < kWidth; ++x) {
            uint8_t want = pixels[y * kWidth + x];
            if (pc::machine::Load(vram[y * kWidth + x]) != want) f.same = false;
            if (raster[y * kWidth + x] != want) f.same = false;
        }
    DGifCloseFile(g, &error);
    std::remove(name.c_str());
    return f;
}

}  // namespace

// bench_gif_bench [ROUNDS]: ROUNDS decodes to a batch (40); fewer for a run under a profiler.
int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 40;
    char pattern[] = "/tmp/gif_bench_XXXXXX";
    if (!mkdtemp(pattern) || chdir(pattern) != 0) {
        std::perror("temporary directory");
        return 1;
    }
    double oursTotal = 0, theirsTotal = 0;
    bool same = true;
    std::printf("1024x768 in mode 105h, best of 5 batches of %d decodes, one process per kind\n", rounds);
    std::printf("%-22s %8s %9s %10s %7s\n", "picture", "file KB", "ours ms", "giflib ms", "ratio");
    for (const Kind& kind : kKinds) {
        int channel[2];
        if (pipe(channel) != 0) return 1;
        pid_t child = fork();
        if (child < 0) return 1;
        if (child == 0) {
            close(channel[0]);
            Figures f = Measure(kind, rounds);
            bool written = write(channel[1], &f, sizeof f) == static_cast<ssize_t>(sizeof f);
            _exit(written ? 0 : 1);
        }
        close(channel[1]);
        Figures f;
        bool read_ = read(channel[0], &f, sizeof f) == static_cast<ssize_t>(sizeof f);
        close(channel[0]);
        int status = 0;
        waitpid(child, &status, 0);
        if (!read_ || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || f.ours <= 0 || f.ours >= 1e9) {
            std::printf("%-22s failed\n", kind.name);
            same = false;
            continue;
        }
        same = same && f.same;
        oursTotal += f.ours;
        theirsTotal += f.theirs;
        std::printf("%-22s %8.1f %9.3f %10.3f %7.3f%s\n", kind.name, f.fileKb, f.ours * 1e3, f.theirs * 1e3,
                    f.ours / f.theirs, f.same ? "" : "  indices DIFFER");
    }
    rmdir(pattern);
    std::printf("%-22s %8s %9.3f %10.3f %7.3f (goal 0.33)\n", "all eight", "", oursTotal * 1e3, theirsTotal * 1e3,
                oursTotal / theirsTotal);
    std::printf("indices %s\n", same ? "agree with the written pictures in both decoders" : "DIFFER");
    return same ? 0 : 1;
}
