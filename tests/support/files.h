// Whole files for tests: read one, write one, split text into lines, ask whether a path exists,
// list a directory's names, quote a path for sh.
#pragma once
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace test_support {

// The bytes of a file, or nothing when it cannot be read.
inline std::string Slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline bool WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    return static_cast<bool>(out);
}

// The lines of a text, without their line ends; a last line without one counts.
inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream s(text);
    for (std::string line; std::getline(s, line);) out.push_back(line);
    return out;
}

// Whether anything is at the path, a dangling link included.
inline bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// Every name in the directory, hidden ones included.
inline std::set<std::string> Listing(const std::filesystem::path& directory) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) names.insert(entry.path().filename().string());
    return names;
}

// A word for sh that stands for the text as it is, quotes and blanks included.
inline std::string ShellQuoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Every name of a directory with what it is, its size and a hash of what it holds (a link
// with its target), to see that a run left the directory alone.
inline std::string Inventory(const std::string& path) {
    namespace fs = std::filesystem;
    std::vector<std::string> lines;
    for (const auto& e : fs::directory_iterator(path)) {
        std::string line = e.path().filename().string();
        if (e.is_symlink()) line.append(" -> ").append(fs::read_symlink(e.path()).string());
        else if (e.is_regular_file())
            line.append(" ")
                .append(std::to_string(fs::file_size(e.path())))
                .append(" ")
                .append(std::to_string(std::hash<std::string>{}(Slurp(e.path()))));
        else if (e.is_directory()) line += " (directory)";
        else line += " (other)";
        lines.push_back(line);
    }
    std::sort(lines.begin(), lines.end());
    std::string all;
    for (const std::string& l : lines) all.append(l).append("\n");
    return all;
}

}  // namespace test_support
