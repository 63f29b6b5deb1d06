// How long `morvanti --gallery` takes as a whole process on a pack of 2000 pieces of 100 rows:
// with one worker and with one for each processor, and what the workers give over one.
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr int kPieces = 2000, kRows = 100;

// A piece of kRows rows of coloured text, each piece its own.
std::string Piece(int piece) {
    std::string art;
    for (int row = 0; row < kRows; ++row) {
        art += "\x1b[0;3" + std::to_string((piece + row) % 7 + 1) + ";4" + std::to_string(row % 8) + "m";
        art += "piece " + std::to_string(piece) + " row " + std::to_string(row) + " " + std::string(50, '\xdb') + "\r\n";
    }
    return art;
}

// Seconds of one whole run, or -1 when it failed.
double Run(const fs::path& pack, const fs::path& out, int jobs) {
    fs::remove_all(out);
    std::string command = std::string(MORVANTI_PATH) + " --gallery --jobs=" + std::to_string(jobs) + " '" +
                          pack.string() + "' '" + out.string() + "' </dev/null";
    auto start = std::chrono::steady_clock::now();
    int status = std::system(command.c_str());
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

}  // namespace

int main() {
    char pattern[] = "/tmp/gallery-bench-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    const fs::path top = pattern, pack = top / "pack";
    fs::create_directory(pack);
    for (int i = 0; i < kPieces; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "P%05d.ANS", i);
        std::ofstream(pack / name, std::ios::binary) << Piece(i);
    }
    cpu_set_t set;
    CPU_ZERO(&set);
    int cores = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
    std::printf("morvanti --gallery on %d pieces of %d rows, %d processors\n", kPieces, kRows, cores);
    double one = Run(pack, top / "one", 1);
    double all = Run(pack, top / "all", cores);
    fs::remove_all(top);
    if (one < 0 || all < 0) {
        std::printf("a run failed\n");
        return 1;
    }
    // The goal: at least 0.7 x the processors (counted up to 8) faster than one worker.
    double goal = 0.7 * std::min(cores, 8);
    std::printf("  one worker:      %.2f s\n  %2d workers:      %.2f s\n  speed-up:        %.2f x (goal %.2f x)\n", one,
                cores, all, one / all, goal);
    return 0;
}
