// The pack's text art against what the viewer can show: the escape sequences it knows, an
// 80×25 screen that it fills line by line, code page 437 bytes with CR LF line ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kPack = fs::path(SOURCE_DIR) / "examples" / "pack";

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Extension(const fs::path& path) {
    std::string ext = path.extension().string();
    return ext.empty() ? ext : ext.substr(1);
}

// Everything in the pack that the viewer would show as text.
std::vector<fs::path> TextArt() {
    static const std::set<std::string> kOther = {"MOD", "GIF", "RIP", "TMP", "part"};
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(kPack)) {
        std::string name = entry.path().filename().string();
        if (!entry.is_regular_file() || name[0] == '.' || kOther.count(Extension(entry.path()))) continue;
        if (name.find(".part") != std::string::npos) continue;  // a module being written by a build
        files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

bool IsUtf8(const std::string& bytes) {
    for (size_t i = 0; i < bytes.size();) {
        unsigned char b = static_cast<unsigned char>(bytes[i]);
        size_t extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : 4;
        if (extra == 4 || i + extra >= bytes.size() + (extra == 0 ? 1 : 0)) return false;
        for (size_t k = 1; k <= extra; ++k) {
            if ((static_cast<unsigned char>(bytes[i + k]) >> 6) != 2) return false;
        }
        i += extra + 1;
    }
    return true;
}

// Follows the cursor as the viewer's display moves it and returns the first thing that would
// not show as drawn, or nothing.
std::optional<std::string> FirstFault(const std::string& bytes) {
    static const std::set<int> kRendition = {0,  1,  5,  7,  30, 31, 32, 33, 34, 35,
                                             36, 37, 40, 41, 42, 43, 44, 45, 46, 47};
    int col = 1, row = 1, line = 1;
    auto at = [&](const std::string& what) { return "line " + std::to_string(line) + ": " + what; };
    for (size_t i = 0; i < bytes.size(); ++i) {
        unsigned char b = static_cast<unsigned char>(bytes[i]);
        if (b == '\r') {
            if (i + 1 >= bytes.size() || bytes[i + 1] != '\n') return at("a CR without LF");
            ++i;
            col = 1;
            // The display ends every line with a line end of its own; one more follows the last.
            if (++row > (i + 1 == bytes.size() ? 24 : 25))
                return at("the screen scrolls, the top row is lost");
            ++line;
            continue;
        }
        if (b == '\n') return at("an LF without CR");
        if (b == 26) return at("a Ctrl-Z, which ends the display");
        if (b == 7 || b == 8) return at("a bell or backspace control");
        if (b == 9) {
            col = std::min(80, (col / 8 + 1) * 8);
            continue;
        }
        if (b == 27) {
            if (i + 1 >= bytes.size() || bytes[i + 1] != '[') return at("an escape that is not ESC [");
            size_t j = i + 2;
            std::vector<int> params{0};
            while (j < bytes.size() &&
                   (std::isdigit(static_cast<unsigned char>(bytes[j])) || bytes[j] == ';')) {
                if (bytes[j] == ';') {
                    params.push_back(0);
                } else {
                    params.back() = params.back() * 10 + (bytes[j] - '0');
                }
                ++j;
            }
            if (j >= bytes.size()) return at("a sequence cut off at the end");
            char final = bytes[j];
            auto n = [&](size_t k) { return k < params.size() && params[k] ? params[k] : 1; };
            switch (final) {
                case 'H':
                case 'f':
                    row = std::min(25, n(0));
                    col = std::min(80, n(1));
                    break;
                case 'A': row = std::max(1, row - n(0)); break;
                case 'B': row = std::min(25, row + n(0)); break;
                case 'C': col = std::min(80, col + n(0)); break;
                case 'D': col = std::max(1, col - n(0)); break;
                case 'J': row = col = 1; break;
                case 'K':
                case 's':
                case 'u': break;
                case 'm':
                    for (int p : params) {
                        if (!kRendition.count(p))
                            return at("rendition " + std::to_string(p) + " is not shown");
                    }
                    break;
                default: return at(std::string("ESC [ ") + final + " is not understood");
            }
            i = j;
            continue;
        }
        if (b == 12) {
            row = col = 1;
            continue;
        }
        // An 80th column wraps, and the line end after it leaves an empty row.
        if (col >= 80) return at("a character in column 80 wraps the line");
        ++col;
    }
    if (bytes.size() < 2 || bytes.substr(bytes.size() - 2) != "\r\n") return at("the last line has no CR LF");
    return std::nullopt;
}

TEST(PackArt, EveryTextFileShowsWhole) {
    std::vector<fs::path> files = TextArt();
    ASSERT_FALSE(files.empty());
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        std::string bytes = ReadFile(file);
        std::optional<std::string> fault = FirstFault(bytes);
        EXPECT_FALSE(fault) << *fault;
        bool high = std::any_of(bytes.begin(), bytes.end(),
                                [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
        EXPECT_FALSE(high && IsUtf8(bytes)) << "UTF-8 text; the viewer shows code page 437 bytes";
        // The viewer keeps the colour of one file for the next, so every coloured file starts
        // from plain grey.
        if (bytes.find('\x1b') != std::string::npos) {
            EXPECT_EQ(bytes.rfind("\x1b[0m", 0), 0u) << "does not start with ESC [0m";
        }
    }
}

TEST(PackArt, CheckerFindsTheFaultsItLooksFor) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* says;
    };
    const Case cases[] = {
        {"lone line feed", "ab\ncd\r\n", "LF without CR"},
        {"bright background", "\x1b[0;104mab\r\n", "rendition 104"},
        {"private sequence", "\x1b[?7hab\r\n", "ESC [ ? is not understood"},
        {"full-width row", std::string(80, 'x') + "\r\n", "column 80"},
        {"too many rows",
         [] {
             std::string s;
             for (int i = 0; i < 24; ++i) s += "row\r\n";
             return s;
         }(),
         "line 24: the screen scrolls"},
        {"no final line end", "ab", "no CR LF"},
    };
    for (const Case& c : cases) {
        std::optional<std::string> fault = FirstFault(c.bytes);
        ASSERT_TRUE(fault) << c.name;
        EXPECT_NE(fault->find(c.says), std::string::npos) << c.name << ": " << *fault;
    }
    std::string fullScreen;
    for (int i = 0; i < 23; ++i) fullScreen += std::string(79, '\xdb') + "\r\n";
    EXPECT_FALSE(FirstFault("\x1b[0;1;33;44m\x1b[10C" + fullScreen.substr(10)));
}

TEST(PackArt, ThePackHasItsMixOfFiles) {
    std::map<std::string, int> byExtension;
    for (const fs::path& file : TextArt()) {
        std::string name = file.filename().string();
        std::string stem = file.stem().string();
        EXPECT_TRUE(stem.size() <= 8 && Extension(file).size() <= 3 &&
                    std::none_of(name.begin(), name.end(),
                                 [](char c) { return std::islower(static_cast<unsigned char>(c)); }))
            << name << " is not a DOS name";
        ++byExtension[Extension(file)];
    }
    int total = 0;
    for (const auto& [ext, count] : byExtension) total += count;
    EXPECT_GE(total, 8);
    EXPECT_LE(total, 12);
    EXPECT_GE(byExtension["ZEN"], 2) << "the viewer lists .ZEN first";
    EXPECT_GE(byExtension["ANS"], 1);
    EXPECT_GE(byExtension["NFO"] + byExtension["TXT"], 1);

    std::string rip = ReadFile(kPack / "SKETCH.RIP");
    EXPECT_EQ(rip.rfind("!|", 0), 0u) << "a RIP file starts with !|";
    // The pack comes without a RIP viewer: the viewer says so and leaves RIP files out.
    EXPECT_FALSE(fs::exists(kPack / "VECTORIX.EXE"));
}

}  // namespace
