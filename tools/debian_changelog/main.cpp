// debian_changelog NOTES.md PACKAGE MAINTAINER OUT: writes the package's Debian changelog,
// made from the release notes, to OUT.
#include <fstream>
#include <iostream>
#include <sstream>

#include "tools/debian_changelog/debian_changelog.h"

// The status is 2 for wrong usage and 1 for any other failure.
int main(int argc, char** argv) {
    if (argc != 5) {
        std::cerr << "usage: debian_changelog NOTES.md PACKAGE MAINTAINER OUT\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << argv[1] << ": cannot be read\n";
        return 1;
    }
    std::stringstream notes;
    // An empty input sets only the fail bit of notes; its text is then empty, and Convert reports
    // the missing section.
    notes << in.rdbuf();
    std::string changelog, error;
    if (!debchangelog::Convert(notes.str(), argv[2], argv[3], changelog, error)) {
        std::cerr << argv[1] << ": " << error << "\n";
        return 1;
    }
    // Opened only after the conversion has succeeded, so faulty notes do not wipe an existing
    // changelog.
    std::ofstream out(argv[4], std::ios::binary);
    out << changelog;
    out.close();
    if (!out) {
        std::cerr << argv[4] << ": cannot be written\n";
        return 1;
    }
    return 0;
}
