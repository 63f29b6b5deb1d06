// How fast the text-art display runs at FAST on the headless machine: a 1 MB ANSI file made
// for the run, shown whole, in MB/s of file bytes. Best of 20 runs: on a shared machine single
// runs are slowed by neighbours now and then.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "platform/machine/machine.h"
#include "viewer/ansi_display.h"
#include "viewer/settings.h"

namespace {

namespace fs = std::filesystem;

// Text art as drawing programs save it: rows of block characters and words broken by
// colour changes and the odd cursor move, CR LF after each row, now and then a screen clear.
std::string MakeArt(size_t bytes) {
    std::mt19937 random(2024);
    const char* shades = "\xB0\xB1\xB2\xDB\xDC\xDF ";
    std::string art;
    art.reserve(bytes + 256);
    while (art.size() < bytes) {
        int column = 0;
        while (column < 79) {
            uint32_t r = random();
            switch (r % 8) {
                case 0: art += "\x1b[" + std::to_string(30 + (r >> 3) % 8) + "m"; break;
                case 1:
                    art += "\x1b[" + std::to_string((r >> 3) % 2) + ";" + std::to_string(30 + (r >> 4) % 8) +
                           ";" + std::to_string(40 + (r >> 7) % 8) + "m";
                    break;
                case 2: {
                    int n = 1 + static_cast<int>((r >> 3) % 4);
                    art += "\x1b[" + std::to_string(n) + "C";
                    column += n;
                    break;
                }
                default: {
                    int n = 1 + static_cast<int>((r >> 3) % 12);
                    for (int i = 0; i < n && column < 79; ++i, ++column)
                        art += (r >> 8) & 1 ? shades[(r >> (9 + i % 8)) % 7] : static_cast<char>('a' + (r >> 12) % 26);
                    break;
                }
            }
        }
        art += "\r\n";
        if (random() % 500 == 0) art += "\x1b[2J\x1b[H";
    }
    return art;
}

}  // namespace

int main() {
    constexpr size_t kBytes = 1 << 20;
    const std::string art = MakeArt(kBytes);

    std::string pattern = (fs::temp_directory_path() / "ansi_bench_XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path dir = pattern;
    std::ofstream(dir / "BENCH.ANS", std::ios::binary).write(art.data(), static_cast<std::streamsize>(art.size()));
    const fs::path home = fs::current_path();
    fs::current_path(dir);

    double best = 1e9;
    constexpr int kRuns = 20;
    for (int run = 0; run < kRuns; ++run) {
        pc::machine::Machine& m = pc::machine::ResetMachine(pc::machine::MachineConfig{});
        viewer::Ansi() = {};
        viewer::Settings().DisplaySpeed = 0;
        pc::machine::PushKey(m, ' ', 57);  // the closing prompt ends at once
        auto start = std::chrono::steady_clock::now();
        viewer::ShowTextArt("BENCH   .ANS");
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        best = std::min(best, seconds);
    }

    fs::current_path(home);
    fs::remove_all(dir);
    const double mb = static_cast<double>(art.size()) / 1e6;
    std::printf("ShowTextArt FAST, %.2f MB ANSI file, headless: best of %d %.2f ms, %.1f MB/s (goal 200)\n",
                mb, kRuns, best * 1e3, mb / best);
    return 0;
}
