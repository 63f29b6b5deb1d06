// crunch_screens: crunches the generator's ANSI screen sources into the C++ source that carries
// their streams.  Usage: crunch_screens LIST OUTPUT.cpp (sources are named relative to LIST).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "tools/crunch/screen_list.h"
#include "tools/screens/ansi_source.h"

namespace fs = std::filesystem;

namespace {

bool ReadFile(const fs::path& path, std::string& contents, std::string& error) {
    std::error_code ec;
    // symlink_status does not follow links, so a link is refused here just as a folder or a
    // missing path is.
    if (!fs::is_regular_file(fs::symlink_status(path, ec))) {
        error = "not a regular file";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (in) contents.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!in || in.bad()) {
        error = "cannot be read";
        return false;
    }
    return true;
}

// Written beside the target and renamed over it, so a failed run leaves no half file.
bool WriteFile(const fs::path& path, const std::string& contents, std::string& error) {
    std::error_code ec;
    // A rename would put a plain file in the link's place, so a link is refused before anything is
    // written.
    if (fs::is_symlink(fs::symlink_status(path, ec))) {
        error = "is a link; not written through it";
        return false;
    }
    fs::path temporary = path;
    temporary += ".new";
    // Clears away what an interrupted run may have left under this name; a missing one is no
    // error.
    fs::remove(temporary, ec);
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << contents;
        // Closed by hand so that a failed flush shows in the test below; the destructor would
        // swallow it. The block also makes sure the stream is gone before the rename.
        out.close();
        if (!out) {
            error = "cannot be written";
            return false;
        }
    }
    fs::rename(temporary, path, ec);
    if (ec) {
        error = ec.message();
        return false;
    }
    return true;
}

}  // namespace

// Crunches the whole list in memory and writes the output last. The first screen that fails ends
// the run with status 1, so the former output stays in place.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s LIST OUTPUT.cpp\n", argv[0]);
        return 2;
    }
    const fs::path listPath = argv[1], outputPath = argv[2];
    std::string text, error;
    std::vector<crunch::ScreenEntry> entries;
    if (!ReadFile(listPath, text, error) || !crunch::ReadScreenList(text, entries, error)) {
        std::fprintf(stderr, "%s: %s\n", listPath.c_str(), error.c_str());
        return 1;
    }
    std::vector<crunch::CrunchedScreen> crunched;
    for (const crunch::ScreenEntry& e : entries) {
        fs::path sourcePath = listPath.parent_path() / e.source;
        std::string contents;
        screens::Cells cells{};
        crunch::CrunchedScreen s{e, {}, 0};
        // The chain stops at the first step that fails, so error holds that step's reason for the
        // message below.
        bool ok = ReadFile(sourcePath, contents, error) && screens::ReadAnsiSource(contents, cells, error) &&
                  crunch::Crunch(cells, e.placement, s.stream, error);
        // Crunched twice: the first pass gives the size of the art alone, which the generated
        // source reports, and the second pads it. Art of 900 bytes in an entry of 1000 leaves
        // artBytes at 900 and the stream at 1000.
        if (ok) {
            s.artBytes = static_cast<int>(s.stream.size());
            ok = crunch::CrunchToLength(cells, e.placement, e.length, s.stream, error);
        }
        if (!ok) {
            std::fprintf(stderr, "%s (%s, line %d): %s\n", sourcePath.c_str(), e.name.c_str(), e.line,
                         error.c_str());
            return 1;
        }
        crunched.push_back(std::move(s));
    }
    std::string source;
    if (!crunch::CrunchedScreensSource(crunched, source, error)) {
        std::fprintf(stderr, "%s: %s\n", listPath.c_str(), error.c_str());
        return 1;
    }
    if (!WriteFile(outputPath, source, error)) {
        std::fprintf(stderr, "%s: %s\n", outputPath.c_str(), error.c_str());
        return 1;
    }
    return 0;
}
