// How fast the text-art display runs at FAST on the headless machine, against libvterm fed the
// same bytes into a screen of its own: three files made for the run, each shown whole, in MB/s
// of file bytes. The 1 MB file is text art as drawing programs save it; the other two are the
// ends of it, long plain runs and a colour change every character or two. Best of 20 runs: on
// a shared machine single runs are slowed by neighbours now and then.
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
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

// Rows of long words and block runs, a colour change now and then: most bytes lie in runs of
// glyphs between escapes.
std::string MakePlainRuns(size_t bytes) {
    std::mt19937 random(7);
    std::string art;
    art.reserve(bytes + 256);
    while (art.size() < bytes) {
        if (random() % 4 == 0) art += "\x1b[" + std::to_string(30 + random() % 8) + "m";
        for (int column = 0; column < 79; ++column)
            art += column % 9 == 8 ? ' ' : static_cast<char>(random() % 3 ? 'a' + random() % 26 : '\xDB');
        art += "\r\n";
    }
    return art;
}

// A colour change before almost every character, foreground and background, as in shaded art.
std::string MakeDenseColour(size_t bytes) {
    std::mt19937 random(11);
    const char* shades = "\xB0\xB1\xB2\xDB\xDC\xDF";
    std::string art;
    art.reserve(bytes + 256);
    while (art.size() < bytes) {
        for (int column = 0; column < 79;) {
            uint32_t r = random();
            if (r % 3 == 0) art += "\x1b[" + std::to_string(30 + (r >> 2) % 8) + "m";
            else art += "\x1b[" + std::to_string((r >> 2) % 2) + ";" + std::to_string(30 + (r >> 3) % 8) + ";" +
                        std::to_string(40 + (r >> 6) % 8) + "m";
            int n = 1 + static_cast<int>((r >> 9) % 2);
            for (int i = 0; i < n && column < 79; ++i, ++column) art += shades[(r >> (10 + i * 3)) % 6];
        }
        art += "\r\n";
    }
    return art;
}

int kRuns = 20;

double Ours(const fs::path& dir, const std::string& art) {
    std::ofstream(dir / "BENCH.ANS", std::ios::binary).write(art.data(), static_cast<std::streamsize>(art.size()));
    const fs::path home = fs::current_path();
    fs::current_path(dir);
    double best = 1e9;
    for (int run = 0; run < kRuns; ++run) {
        pc::machine::Machine& m = pc::machine::ResetMachine(pc::machine::MachineConfig{});
        viewer::Ansi() = {};
        viewer::Settings().DisplaySpeed = 0;
        pc::machine::PushKey(m, ' ', 57);  // the closing prompt ends at once
        auto start = std::chrono::steady_clock::now();
        viewer::ShowTextArt("BENCH   .ANS");
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    fs::current_path(home);
    return best;
}

// libvterm with its screen layer, 80x25, bytes taken as they are (not UTF-8), as a terminal
// would get the file; the time includes making the terminal, as ours includes the machine's
// state for the piece.
double Vterm(const std::string& art) {
    double best = 1e9;
    for (int run = 0; run < kRuns; ++run) {
        auto start = std::chrono::steady_clock::now();
        VTerm* vt = vterm_new(25, 80);
        vterm_set_utf8(vt, 0);
        VTermScreen* screen = vterm_obtain_screen(vt);
        vterm_screen_reset(screen, 1);
        vterm_input_write(vt, art.data(), art.size());
        vterm_screen_flush_damage(screen);
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        vterm_free(vt);
    }
    return best;
}

}  // namespace

// bench_ansi_bench [RUNS]: best of RUNS runs (20); fewer for a run under a profiler.
int main(int argc, char** argv) {
    if (argc > 1) kRuns = std::max(1, std::atoi(argv[1]));
    constexpr size_t kBytes = 1 << 20;
    struct File {
        const char* name;
        std::string art;
    };
    const File files[] = {
        {"text art", MakeArt(kBytes)},
        {"long plain runs", MakePlainRuns(kBytes)},
        {"dense colour", MakeDenseColour(kBytes)},
    };

    std::string pattern = (fs::temp_directory_path() / "ansi_bench_XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path dir = pattern;
    std::printf("ShowTextArt at FAST on the headless machine against libvterm, best of %d runs\n", kRuns);
    std::printf("%-16s %6s %9s %8s %11s %9s %8s\n", "file", "MB", "ours ms", "MB/s", "libvterm ms", "MB/s",
                "ratio");
    for (const File& f : files) {
        const double mb = static_cast<double>(f.art.size()) / 1e6;
        double ours = Ours(dir, f.art), theirs = Vterm(f.art);
        std::printf("%-16s %6.2f %9.2f %8.1f %11.2f %9.1f %7.1fx\n", f.name, mb, ours * 1e3, mb / ours, theirs * 1e3,
                    mb / theirs, theirs / ours);
    }
    fs::remove_all(dir);
    std::printf("(goal: 8x libvterm on each)\n");
    return 0;
}
