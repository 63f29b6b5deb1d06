// What the generator's scenario tests share: a directory's names, editor keys as pcrun script
// tokens, and a text dump's row.
#pragma once
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace scenario {

// Every name in the directory, hidden ones included.
inline std::set<std::string> Listing(const std::string& directory) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) names.insert(entry.path().filename().string());
    return names;
}

// Editor keys ("\r" Enter) as pcrun script tokens.
inline std::string Script(const std::string& keys) {
    std::string out, text;
    auto flush = [&] {
        if (!text.empty()) out.append(" \"").append(text).append("\"");
        text.clear();
    };
    for (char c : keys) {
        if (c == '\r') {
            flush();
            out += " Enter";
        } else {
            text += c;
        }
    }
    flush();
    return out;
}

// A text dump row as its characters, each non-ASCII character as one '?'.
inline std::string Row(const std::vector<std::string>& screen, int row) {
    std::string out;
    for (unsigned char c : screen.at(row - 1))
        if ((c & 0xC0) != 0x80) out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

}  // namespace scenario
