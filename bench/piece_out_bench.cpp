// How long `morvanti --png` takes as a whole process on a piece of 10000 rows and on 1 MB of
// dense colour art, and what each zlib level of the PNG costs and gives on the same rows.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/frontends/piece/piece_frontend.h"
#include "platform/frontends/piece/shown_piece.h"

namespace {

namespace fs = std::filesystem;

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void WriteFile(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Row n takes foreground 31 + n % 7 and n % 60 shade blocks, so row 61 is cyan (36) with one block
// and row 60 has none. The widest rows, such as row 9959 with 59 blocks, fill 68 columns, so no
// row wraps at 80 and the piece keeps its row count.
std::string NumberedRows(int rows) {
    std::string art;
    for (int n = 1; n <= rows; ++n)
        art += "\x1b[0;" + std::to_string(31 + n % 7) + "mrow " + std::to_string(n) + " \x1b[1;44m" +
               std::string(static_cast<size_t>(n % 60), '\xB1') + "\r\n";
    return art;
}

// Every cell a colour of its own and a shade block: the hardest rows for the compression.
std::string DenseArt(size_t bytes) {
    std::string art;
    unsigned seed = 1;
    // The size is tested only between rows, so the art ends on a complete row and may run past the
    // requested bytes by less than one row.
    while (art.size() < bytes) {
        for (int column = 0; column < 80; ++column) {
            // The unsigned product wraps modulo 2^32, and the fixed seed gives the same art on
            // every run. The picks below use bits 16 and up, because the low bits of such a
            // generator repeat after short periods.
            seed = seed * 1103515245u + 12345u;
            art += "\x1b[" + std::to_string(30 + (seed >> 16) % 8) + ";" + std::to_string(40 + (seed >> 20) % 8) + "m";
            art += static_cast<char>("\xB0\xB1\xB2\xDB\xDC\xDF"[(seed >> 24) % 6]);
        }
        art += "\r\n";
    }
    return art;
}

// The best of three whole runs.
double TimePng(const std::string& piece, const std::string& out) {
    double best = 1e9;
    for (int i = 0; i < 3; ++i) {
        // The clock also covers the shell that std::system starts, not just the program's own
        // work.
        auto start = std::chrono::steady_clock::now();
        std::string command = std::string(MORVANTI_PATH) + " --png '" + piece + "' '" + out + "'";
        if (std::system(command.c_str()) != 0) {
            std::fprintf(stderr, "failed: %s\n", command.c_str());
            std::exit(1);
        }
        best = std::min(best, Seconds(start));
    }
    return best;
}

}  // namespace

int main() {
    // The process id in the name keeps runs going at the same time out of each other's files.
    fs::path dir = fs::temp_directory_path() / ("piece-bench-" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::string rows = (dir / "ROWS.ANS").string(), dense = (dir / "DENSE.ANS").string();
    WriteFile(rows, NumberedRows(10000));
    WriteFile(dense, DenseArt(1 << 20));
    std::printf("morvanti --png as a whole process (best of 3, zlib level %d):\n", pc::frontends::kPiecePngLevel);
    for (const auto& [name, path] : {std::pair{"10000 rows", rows}, std::pair{"1 MB of dense colour", dense}}) {
        std::string out = (dir / "out.png").string();
        double s = TimePng(path, out);
        std::printf("  %-22s %6.3f s  %8.0f KB\n", name, s, static_cast<double>(fs::file_size(out)) / 1024);
    }

    // The same 10000 rows of dense colour at every level, the rendering included.
    pc::frontends::ShownPiece piece;
    for (int i = 0; i < 16; ++i) {
        static constexpr uint32_t kVga[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                              0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                              0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
        piece.look.colours[static_cast<size_t>(i)] = kVga[i];
    }
    unsigned seed = 7;
    // Each pass adds one cell as two bytes, the character and then its attribute, hence the step
    // of 2.
    for (size_t i = 0; i < 10000 * pc::frontends::kPieceRowBytes; i += 2) {
        seed = seed * 1103515245u + 12345u;
        // Ten characters to pick from: six blocks, a space and three letters, so about six cells
        // in ten are blocks.
        piece.rows.push_back(static_cast<uint8_t>("\xB0\xB1\xB2\xDB\xDC\xDF row"[(seed >> 24) % 10]));
        // The mask clears bit 7, leaving foregrounds 0 to 15 and backgrounds 0 to 7.
        piece.rows.push_back(static_cast<uint8_t>((seed >> 16) & 0x7F));
    }
    std::printf("10000 rows of dense colour in-process, by zlib level:\n");
    // Each level is timed once, over the same rows, and overwrites the previous level's file after
    // its size has been printed.
    for (int level : {1, 2, 3, 4, 6, 9}) {
        std::string out = (dir / "level.png").string(), error;
        auto start = std::chrono::steady_clock::now();
        if (!pc::frontends::WritePiecePng(piece, out, level, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        std::printf("  level %d  %6.3f s  %8.0f KB\n", level, Seconds(start),
                    static_cast<double>(fs::file_size(out)) / 1024);
    }
    fs::remove_all(dir);
    return 0;
}
