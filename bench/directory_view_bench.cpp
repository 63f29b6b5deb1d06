// How long the viewer takes to list a pack of 20000 files and open the first of them, when
// every name is long (each needs an alias) and when every name is already 8.3: the list file
// written from the three searches, the window loaded, twenty files opened by their DOS names.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/dos.h"
#include "platform/machine/dos_names.h"
#include "platform/machine/machine.h"
#include "viewer/file_list.h"
#include "viewer/settings.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFiles = 20000;
constexpr int kRuns = 3;

struct Figures {
    double bestMs = 1e9;
    pc::machine::DirectoryViewStats work;  // of the last run
};

Figures ListAndOpen(const fs::path& dir) {
    const fs::path home = fs::current_path();
    fs::current_path(dir);
    Figures figures;
    for (int run = 0; run < kRuns; ++run) {
        pc::machine::ResetMachine(pc::machine::MachineConfig{});
        viewer::List() = {};
        viewer::Settings() = {};
        auto before = pc::machine::ViewStats();
        auto start = std::chrono::steady_clock::now();
        pc::machine::RunProgram([] {
            viewer::BuildList();
            viewer::LoadWindow();
            for (int i = 0; i < 20; ++i) {
                // The window holds seven; the rest are opened by the names the list gives.
                const std::string& entry = viewer::List().ListWindow[1 + i % viewer::kWindowSlots];
                pc::BlockFile f;
                if (pc::TryReset(f, entry) == 0) pc::TryClose(f);
            }
            pc::Erase(viewer::kListFileName);
        });
        double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        auto after = pc::machine::ViewStats();
        figures.bestMs = std::min(figures.bestMs, ms);
        figures.work = {after.builds - before.builds, after.reads - before.reads,
                        after.aliasProbes - before.aliasProbes};
    }
    fs::current_path(home);
    return figures;
}

}  // namespace

int main() {
    std::string pattern = (fs::temp_directory_path() / "directory_view_bench_XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path top = pattern;
    const fs::path longDir = top / "long", shortDir = top / "short";
    fs::create_directories(longDir);
    fs::create_directories(shortDir);
    for (int i = 0; i < kFiles; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "long art name %05d.zen", i);
        std::ofstream(longDir / name) << "x";
        std::snprintf(name, sizeof name, "A%05d.ZEN", i);
        std::ofstream(shortDir / name) << "x";
    }

    const Figures longNames = ListAndOpen(longDir);
    const Figures shortNames = ListAndOpen(shortDir);
    fs::remove_all(top);

    auto print = [](const char* what, const Figures& f) {
        std::printf("%d %s: list and 20 opens, best of %d %.1f ms (views built %llu, directory reads %llu, "
                    "aliases tried %llu)\n",
                    kFiles, what, kRuns, f.bestMs, static_cast<unsigned long long>(f.work.builds),
                    static_cast<unsigned long long>(f.work.reads),
                    static_cast<unsigned long long>(f.work.aliasProbes));
    };
    print("long names ", longNames);
    print("8.3 names  ", shortNames);
    std::printf("long / short: %.2f (goal: about 1)\n", longNames.bestMs / shortNames.bestMs);
    return 0;
}
