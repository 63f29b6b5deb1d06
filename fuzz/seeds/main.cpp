// fuzz_seeds OUT PACK: writes the seed corpus of every fuzz target into OUT/<target>/, the
// text-art seeds including the demo pack's art from PACK.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "fuzz/seeds/seeds.h"

namespace seeds {

// Deletes the target's whole directory with all it holds, so nothing but generated seeds may be
// kept there. Other directories under the root are left alone.
Corpus::Corpus(const std::string& root, const std::string& target) : directory_(root + "/" + target) {
    // A seed dropped from a recipe must not stay behind from an earlier build.
    std::filesystem::remove_all(directory_);
    // Also makes the root when it is missing.
    std::filesystem::create_directories(directory_);
}

// The name is used as the file name as it stands. A name repeated within one target overwrites the
// earlier seed, so recipes must keep their names apart.
void Corpus::Add(const std::string& name, const Bytes& bytes) {
    std::ofstream out(directory_ + "/" + name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A file that could not be opened is caught here too, since writing to such a stream leaves it
    // failed.
    if (!out) throw std::runtime_error("cannot write the seed " + directory_ + "/" + name);
    ++count_;
}

// String literals come through here; one with a NUL inside would end at it unless its length is
// given.
void Corpus::Add(const std::string& name, std::string_view bytes) { Add(name, Bytes(bytes.begin(), bytes.end())); }

}  // namespace seeds

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: fuzz_seeds OUT PACK\n");
        return 2;
    }
    try {
        struct Target {
            const char* name;
            void (*make)(seeds::Corpus&, const std::string&);
        };
        // The lambdas give all recipes one signature; those that need no pack drop the argument.
        const Target targets[] = {
            {"gif_fuzz", [](seeds::Corpus& c, const std::string&) { seeds::GifSeeds(c); }},
            {"ansi_fuzz", [](seeds::Corpus& c, const std::string& pack) { seeds::AnsiSeeds(c, pack); }},
            {"crunched_fuzz", [](seeds::Corpus& c, const std::string&) { seeds::CrunchedSeeds(c); }},
            {"directory_fuzz", [](seeds::Corpus& c, const std::string&) { seeds::DirectorySeeds(c); }},
            {"script_fuzz", [](seeds::Corpus& c, const std::string&) { seeds::ScriptSeeds(c); }},
            {"archive_fuzz", [](seeds::Corpus& c, const std::string& pack) { seeds::ArchiveSeeds(c, pack); }},
        };
        for (const Target& t : targets) {
            // Constructing the corpus empties the directory, so it must come before the recipe
            // runs. If a recipe throws, the targets done earlier keep their new seeds.
            seeds::Corpus corpus(argv[1], t.name);
            t.make(corpus, argv[2]);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "fuzz_seeds: %s\n", e.what());
        return 1;
    }
    return 0;
}
