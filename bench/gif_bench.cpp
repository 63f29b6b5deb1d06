// Decodes the same large pictures with the viewer's GIF reader (into the emulated VBE memory)
// and with giflib's DGifSlurp (into memory), checks that both give the same indices, and
// prints the time ratio ours / giflib.
#include <gif_lib.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/machine/machine.h"
#include "tools/gif_writer/gif_writer.h"
#include "viewer/gif_reader.h"
#include "viewer/video_modes.h"

namespace {

namespace gw = gif_writer;
using Clock = std::chrono::steady_clock;

// One test case. The mode must hold at least width by height pixels at one byte each, because main
// reads the indices back from video memory row by row.
struct Picture {
    const char* name;
    uint16_t width, height;
    bool interlaced;
    uint16_t mode;
};

// A continuous-tone scene with grain, mapped to a 3-3-2 colour cube as a photo would be:
// LZW strings stay short, as they do in real photographs.
gw::Gif PhotoLike(const Picture& p) {
    gw::Gif gif;
    gif.width = p.width;
    gif.height = p.height;
    // The index itself is the colour: three bits of red, three of green, two of blue. Index 200
    // (binary 110 010 00) has red 6, green 2, blue 0, which scale to 218, 72, 0.
    for (int i = 0; i < 256; ++i)
        gif.globalTable.push_back({static_cast<uint8_t>((i >> 5) * 255 / 7), static_cast<uint8_t>(((i >> 2) & 7) * 255 / 7),
                                   static_cast<uint8_t>((i & 3) * 255 / 3)});
    gw::Image image;
    image.width = p.width;
    image.height = p.height;
    // Pixels are stored top to bottom even when this is set, so for the interlaced picture both
    // decoders have to put the rows back in order to match them.
    image.interlaced = p.interlaced;
    image.pixels.resize(static_cast<size_t>(p.width) * p.height);
    // A fixed start value gives the same grain, and so the same file, on every run.
    uint32_t seed = 12345;
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            // The product wraps modulo 2^32. The grain comes from the top byte because the low
            // bits of such a generator repeat after short periods; it spans -20 to +20.
            seed = seed * 1664525u + 1013904223u;
            double grain = static_cast<double>(seed >> 24) / 255.0 * 40.0 - 20.0;
            double r = 128 + 100 * std::sin(x * 0.011 + y * 0.004) + grain;
            double g = 128 + 90 * std::cos(x * 0.006 - y * 0.013) + grain;
            double b = 128 + 110 * std::sin((x + y) * 0.008) * std::cos(y * 0.003) + grain;
            // The clamp matters at the ends: blue can reach 128 + 110 + 20 = 258, which gives
            // level 4 of 4 and would spill into the green bits if not held to 3.
            auto q = [](double v, int levels) { return std::clamp(static_cast<int>(v / 256.0 * levels), 0, levels - 1); };
            image.pixels[static_cast<size_t>(y) * p.width + x] =
                static_cast<uint8_t>(q(r, 8) << 5 | q(g, 8) << 2 | q(b, 4));
        }
    }
    gif.blocks.push_back(image);
    return gif;
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

}  // namespace

int main() {
    // A writable array, since mkdtemp puts the final name into it. Working inside the directory
    // lets both decoders open the pictures by a bare name such as P0.GIF.
    char pattern[] = "/tmp/gif_bench_XXXXXX";
    if (!mkdtemp(pattern) || chdir(pattern) != 0) {
        std::perror("temporary directory");
        return 1;
    }
    const Picture pictures[] = {
        {"1024x768 photo-like", 1024, 768, false, 0x105},
        {"640x480 interlaced", 640, 480, true, 0x101},
        {"320x200", 320, 200, false, 0x13},
    };
    static uint8_t fileBuffer[viewer::kGifFileBufferBytes];
    double oursTotal = 0, theirsTotal = 0;
    bool same = true;
    std::printf("%-22s %9s %10s %10s %7s\n", "picture", "file KB", "ours ms", "giflib ms", "ratio");
    for (const Picture& p : pictures) {
        std::string name = "P";
        name += std::to_string(&p - pictures) + ".GIF";
        gw::Gif gif = PhotoLike(p);
        gw::Bytes file = gw::Encode(gif);
        if (!gw::WriteFile(name, file)) return 1;
        const gw::Bytes& pixels = std::get<gw::Image>(gif.blocks[0]).pixels;

        // The machine and mode are set up once per picture, outside the timing; every round then
        // decodes over the same screen.
        pc::machine::ResetMachine(pc::machine::MachineConfig{});
        viewer::SetVideoMode(p.mode);
        // Enough rounds for about a quarter of a second of giflib, best of five batches.
        int rounds = std::max(3, static_cast<int>(40'000'000 / (static_cast<long>(p.width) * p.height)));
        double ours = 1e9, theirs = 1e9;
        // The decoders take turns within a batch, so a slow spell of the machine tends to touch
        // both, and the minimum keeps the least disturbed batch. 1024x768 gets 50 rounds a batch,
        // 320x200 gets 625.
        for (int batch = 0; batch < 5; ++batch) {
            auto start = Clock::now();
            for (int i = 0; i < rounds; ++i)
                if (viewer::DecodeGif(name, fileBuffer) != viewer::kGifOk) return 1;
            ours = std::min(ours, Seconds(Clock::now() - start) / rounds);

            start = Clock::now();
            // Opening and closing belong to the timed work here, as our decoder is also given just
            // the file name.
            for (int i = 0; i < rounds; ++i) {
                int error = 0;
                GifFileType* g = DGifOpenFileName(name.c_str(), &error);
                if (!g || DGifSlurp(g) != GIF_OK) return 1;
                DGifCloseFile(g, &error);
            }
            theirs = std::min(theirs, Seconds(Clock::now() - start) / rounds);
        }

        // Both must agree with the picture that was written.
        const auto& vram = pc::machine::TheMachine().video.vram;
        // A screen row may be longer than the picture is wide, so video memory is stepped by the
        // mode's own row length while giflib's raster is packed at the picture's width.
        size_t bytesPerLine = viewer::VideoModes().modeInfo.bytesPerScanLine;
        int error = 0;
        GifFileType* g = DGifOpenFileName(name.c_str(), &error);
        DGifSlurp(g);
        // The raster belongs to g, so it can be read only until the close after the comparison.
        const GifByteType* raster = g->SavedImages[0].RasterBits;
        for (size_t y = 0; y < p.height; ++y)
            for (size_t x = 0; x < p.width; ++x) {
                uint8_t want = pixels[y * p.width + x];
                if (pc::machine::Load(vram[y * bytesPerLine + x]) != want || raster[y * p.width + x] != want) same = false;
            }
        DGifCloseFile(g, &error);

        // The totals add one best decode of each picture, so the large picture weighs most in the
        // final ratio.
        oursTotal += ours;
        theirsTotal += theirs;
        std::printf("%-22s %9.1f %10.3f %10.3f %7.2f\n", p.name, file.size() / 1024.0, ours * 1e3, theirs * 1e3,
                    ours / theirs);
        std::remove(name.c_str());
    }
    rmdir(pattern);
    std::printf("%-22s %9s %10.3f %10.3f %7.2f\n", "all three", "", oursTotal * 1e3, theirsTotal * 1e3,
                oursTotal / theirsTotal);
    std::printf("indices %s\n", same ? "agree with the written pictures in both decoders" : "DIFFER");
    // The exit status reports only whether the indices agree; a slow ratio does not fail the run.
    return same ? 0 : 1;
}
