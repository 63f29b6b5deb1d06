// archive_maker OUT.ZIP FOLDER FILE...: writes a ZIP whose entries are the files, each under
// FOLDER/ by the last part of its name.
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/archive_maker/archive_writer.h"

// Reads each input whole into memory and opens OUT.ZIP only once WriteArchive has succeeded, so a
// bad input leaves an older archive as it was.
int main(int argc, char** argv) {
    if (argc < 4) {
        std::cerr << "usage: archive_maker OUT.ZIP FOLDER FILE...\n";
        return 2;
    }
    std::string folder = argv[2];
    std::vector<archive_maker::Entry> entries{{.name = folder + "/", .kind = archive_maker::Entry::Kind::Directory}};
    for (int i = 3; i < argc; ++i) {
        std::string path = argv[i];
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            std::cerr << "archive_maker: cannot read " << path << "\n";
            return 1;
        }
        archive_maker::Entry e;
        // Without a slash rfind gives npos, and npos + 1 wraps to 0, so "b.txt" is kept whole
        // while "a/b.txt" becomes "b.txt".
        e.name = folder + "/" + path.substr(path.rfind('/') + 1);
        e.bytes.assign(std::istreambuf_iterator<char>(in), {});
        entries.push_back(std::move(e));
    }
    std::string bytes, error;
    if (!archive_maker::WriteArchive(archive_maker::Format::Zip, entries, bytes, error)) {
        std::cerr << "archive_maker: " << error << "\n";
        return 1;
    }
    std::ofstream out(argv[1], std::ios::binary);
    out << bytes;
    // Closing flushes what is still buffered, so the test after it also sees a write that fails
    // only at the end.
    out.close();
    if (!out) {
        std::cerr << "archive_maker: cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
