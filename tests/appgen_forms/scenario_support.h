// What the generator's scenario tests share: editor keys as pcrun script tokens, and a text
// dump's row.
#pragma once
#include <string>
#include <vector>

namespace scenario {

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
