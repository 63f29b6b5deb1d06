// How long the viewer takes from its start to the main screen on a pack given as a 50 MB ZIP
// of 2000 files: the archive read into memory, then the whole run through the harness (the
// banner, the sound menu answered, the list built from the 2000 names, the main screen, Esc).
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/frontends/headless/command_line.h"
#include "platform/pack/archive_pack.h"
#include "tools/archive_maker/archive_writer.h"
#include "viewer/morvanti.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFiles = 2000;
constexpr size_t kFileBytes = 33 * 1024;
constexpr int kRuns = 3;

// Text art of shade blocks and letters in lines of 80: it packs to about three quarters, as
// busy ANSI art does, so that the ZIP comes to about 50 MB.
std::string ArtPiece(std::mt19937& random) {
    static const std::string symbols =
        "\xB0\xB1\xB2\xDB\xDC\xDD\xDE\xDF\xC4\xB3\xDA\xBF\xC0\xD9\xC3\xB4\xC2\xC1\xC5\xCD\xBA\xC9\xBB\xC8"
        "\xBC\xCC\xB9\xCB\xCA\xCE\xFE\xF9ZENTOzento0123456789 .:;-=+*#%@";
    std::string art;
    art.reserve(kFileBytes);
    while (art.size() < kFileBytes) {
        for (int column = 0; column < 78; ++column) art += symbols[random() % symbols.size()];
        art += "\r\n";
    }
    return art;
}

std::string MakeZip(const fs::path& path, uint64_t& unpackedBytes) {
    std::mt19937 random(7);
    std::vector<archive_maker::Entry> entries;
    entries.push_back({.name = "BIGPACK/", .kind = archive_maker::Entry::Kind::Directory});
    for (int i = 0; i < kFiles; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "BIGPACK/ART%04d.%s", i, i % 4 == 0 ? "ZEN" : "ANS");
        entries.push_back({.name = name, .bytes = ArtPiece(random)});
        unpackedBytes += entries.back().bytes.size();
    }
    std::string bytes, error;
    if (!archive_maker::WriteArchive(archive_maker::Format::Zip, entries, bytes, error)) return error;
    std::ofstream(path, std::ios::binary) << bytes;
    return "";
}

double MsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main() {
    std::string pattern = (fs::temp_directory_path() / "archive-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::perror("archive_open_bench: mkdtemp");
        return 1;
    }
    const fs::path dir = pattern, zip = dir / "BIGPACK.ZIP";
    uint64_t unpacked = 0;
    if (std::string error = MakeZip(zip, unpacked); !error.empty()) {
        std::fprintf(stderr, "archive_open_bench: %s\n", error.c_str());
        return 1;
    }
    std::printf("a ZIP of %d files: %.1f MB, %.1f MB unpacked\n", kFiles, fs::file_size(zip) / 1e6, unpacked / 1e6);

    double bestRead = 1e9, bestRun = 1e9;
    int status = 0;
    for (int run = 0; run < kRuns; ++run) {
        auto start = std::chrono::steady_clock::now();
        {
            pc::machine::ArchivePack read;
            std::string error;
            FILE* f = std::fopen(zip.c_str(), "rb");
            if (!f || pc::machine::ReadArchive(fileno(f), {}, read, error) != pc::machine::ArchiveResult::Read) {
                std::fprintf(stderr, "archive_open_bench: %s\n", error.c_str());
                return 1;
            }
            std::fclose(f);
        }
        bestRead = std::min(bestRead, MsSince(start));

        std::vector<std::string> args = {"pcrun", "-k", "N Esc", "morvanti", zip.string()};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        start = std::chrono::steady_clock::now();
        status = pc::headless::PcrunMain(static_cast<int>(argv.size()), argv.data(),
                                         {{"morvanti", viewer::MorvantiMain, pc::kPackArgument}});
        bestRun = std::min(bestRun, MsSince(start));
    }
    std::printf("read into memory:                    %7.1f ms (best of %d)\n", bestRead, kRuns);
    std::printf("start to the main screen and out:    %7.1f ms (best of %d; the goal is under 1000), status %d\n",
                bestRun, kRuns, status);
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    return status == 0 ? 0 : 1;
}
