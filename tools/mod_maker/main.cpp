// mod_maker SONG.txt OUT.MOD: turns a song source into a 4-channel module.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "tools/mod_maker/mod_writer.h"
#include "tools/mod_maker/song_length.h"
#include "tools/mod_maker/song_parser.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: mod_maker SONG.txt OUT.MOD\n";
        return 2;
    }
    const std::string sourcePath = argv[1], outputPath = argv[2];
    std::ifstream in(sourcePath, std::ios::binary);
    if (!in) {
        std::cerr << sourcePath << ": cannot be read\n";
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();

    modmaker::Song song;
    std::vector<std::string> warnings;
    try {
        song = modmaker::ParseSong(text.str(), &warnings);
    } catch (const modmaker::SongError& e) {
        // The compiler's form, so that editors can jump to the line.
        std::cerr << sourcePath << ":" << (e.line() > 0 ? std::to_string(e.line()) + ":" : "")
                  << " error: " << e.message() << "\n";
        return 1;
    }
    for (const std::string& w : warnings) std::cerr << sourcePath << ": warning: " << w << "\n";

    std::vector<uint8_t> bytes;
    try {
        bytes = modmaker::WriteMod(song);
    } catch (const std::exception& e) {
        std::cerr << sourcePath << ": error: " << e.what() << "\n";
        return 1;
    }

    // Several build trees may write the same file at once: each writes its own copy and
    // renames it into place, so a reader never sees half a module.
    const std::string partPath = outputPath + "." + std::to_string(getpid()) + ".part";
    {
        std::ofstream out(partPath, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out.flush()) {
            std::cerr << partPath << ": cannot be written\n";
            std::remove(partPath.c_str());
            return 1;
        }
    }
    std::error_code ec;
    std::filesystem::rename(partPath, outputPath, ec);
    if (ec) {
        std::cerr << outputPath << ": " << ec.message() << "\n";
        std::remove(partPath.c_str());
        return 1;
    }
    std::printf("%s: %zu patterns in %zu positions, %.1f s, %zu bytes\n", outputPath.c_str(),
                song.patterns.size(), song.order.size(), modmaker::SongLengthMs(song) / 1000.0, bytes.size());
    return 0;
}
