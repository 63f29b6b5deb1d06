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

#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;

const fs::path kPack = fs::path(SOURCE_DIR) / "examples" / "pack";

using test_support::Slurp;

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

// A piece's SAUCE record, read by its layout apart from the viewer's own reading: what stands
// before the end mark, and the fields the pack relies on.
struct SauceTail {
    std::string art;  // the text before the end mark
    uint32_t fileSize = 0;
    uint8_t dataType = 0, fileType = 0, comments = 0, flags = 0;
    uint16_t width = 0, lines = 0;
    bool endMark = false, commentBlock = false;
};

std::optional<SauceTail> ReadSauceTail(const std::string& bytes) {
    if (bytes.size() < 128 || bytes.compare(bytes.size() - 128, 7, "SAUCE00") != 0) return std::nullopt;
    auto byte = [&](size_t at) { return static_cast<uint8_t>(bytes[bytes.size() - 128 + at]); };
    auto word = [&](size_t at) { return static_cast<uint16_t>(byte(at) | byte(at + 1) << 8); };
    SauceTail t;
    t.fileSize = static_cast<uint32_t>(word(90) | word(92) << 16);
    t.dataType = byte(94);
    t.fileType = byte(95);
    t.width = word(96);
    t.lines = word(98);
    t.comments = byte(104);
    t.flags = byte(105);
    size_t block = t.comments ? 5 + 64 * t.comments : 0;
    if (bytes.size() < 128 + block + 1) return t;
    size_t mark = bytes.size() - 128 - block - 1;
    t.endMark = bytes[mark] == '\x1a';
    t.commentBlock = t.comments == 0 || bytes.compare(mark + 1, 5, "COMNT") == 0;
    t.art = bytes.substr(0, mark);
    return t;
}

// Follows the cursor as the viewer's display moves it and returns the first thing that would
// not show as drawn, or nothing. A piece taller than the screen may scroll when allowed; the
// rows that went off the top are counted in scrolled.
std::optional<std::string> FirstFault(const std::string& bytes, bool mayScroll = false, int* scrolled = nullptr) {
    static const std::set<int> kRendition = {0,  1,  5,  7,  30, 31, 32, 33, 34, 35,
                                             36, 37, 40, 41, 42, 43, 44, 45, 46, 47};
    int col = 1, row = 1, line = 1;
    int savedCol = 0, savedRow = 0;
    if (scrolled) *scrolled = 0;
    auto at = [&](const std::string& what) { return "line " + std::to_string(line) + ": " + what; };
    for (size_t i = 0; i < bytes.size(); ++i) {
        unsigned char b = static_cast<unsigned char>(bytes[i]);
        if (b == '\r') {
            if (i + 1 >= bytes.size() || bytes[i + 1] != '\n') return at("a CR without LF");
            ++i;
            col = 1;
            // The display ends every line with a line end of its own; one more follows the last.
            if (++row > (i + 1 == bytes.size() ? 24 : 25)) {
                if (!mayScroll) return at("the screen scrolls, the top row is lost");
                --row;
                if (scrolled) ++*scrolled;
            }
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
                case 'K': break;
                case 's':
                    savedCol = col;
                    savedRow = row;
                    break;
                case 'u':
                    if (savedCol > 0 && savedRow > 0) {  // before the first save it goes nowhere
                        col = savedCol;
                        row = savedRow;
                    }
                    break;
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

// The one piece drawn taller than the screen, to scroll by at the slow speeds.
const char kTallPiece[] = "LAUNCH.ANS";

TEST(PackArt, EveryTextFileShowsWhole) {
    std::vector<fs::path> files = TextArt();
    ASSERT_FALSE(files.empty());
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        std::string bytes = Slurp(file);
        // A piece with a SAUCE record shows what stands before its end mark.
        if (std::optional<SauceTail> sauce = ReadSauceTail(bytes)) {
            ASSERT_TRUE(sauce->endMark) << "no end mark before the comments and the record";
            EXPECT_TRUE(sauce->commentBlock) << "the comment count does not lead to COMNT";
            EXPECT_EQ(sauce->fileSize, sauce->art.size()) << "the record's art size";
            EXPECT_EQ(sauce->dataType, 1) << "character art";
            EXPECT_EQ(sauce->fileType, 1) << "ANSi";
            EXPECT_EQ(sauce->width, 80);
            EXPECT_EQ(sauce->lines, std::count(sauce->art.begin(), sauce->art.end(), '\n'));
            bytes = sauce->art;
        }
        bool tall = file.filename() == kTallPiece;
        int scrolled = 0;
        std::optional<std::string> fault = FirstFault(bytes, tall, &scrolled);
        EXPECT_FALSE(fault) << *fault;
        if (tall) {
            EXPECT_GE(scrolled, 20) << "should scroll by most of a screen";
        }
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

    // The cursor goes back where it was saved, and nowhere before the first save.
    EXPECT_FALSE(FirstFault("\x1b[u\x1b[1;70Hab\x1b[s\x1b[25;1H\x1b[u\r\n"));
    std::optional<std::string> wrapped = FirstFault("\x1b[1;79H\x1b[s\x1b[1;1H\x1b[ux\x1b[uxy\r\n");
    ASSERT_TRUE(wrapped);
    EXPECT_NE(wrapped->find("column 80"), std::string::npos) << *wrapped;
    // Scrolling is counted when it is allowed.
    std::string tall;
    for (int i = 0; i < 30; ++i) tall += "row\r\n";
    int scrolled = 0;
    EXPECT_FALSE(FirstFault(tall, true, &scrolled));
    EXPECT_EQ(scrolled, 6);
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
    EXPECT_GE(total, 12);
    EXPECT_LE(total, 16);
    EXPECT_GE(byExtension["ZEN"], 2) << "the viewer lists .ZEN first";
    EXPECT_GE(byExtension["ANS"], 3);
    EXPECT_GE(byExtension["NFO"], 1);
    EXPECT_GE(byExtension["DIZ"], 1);
    EXPECT_GE(byExtension["ASC"], 1);

    // The file description of a board's file list: at most ten lines of 45 characters.
    std::string diz = Slurp(kPack / "FILE_ID.DIZ");
    int dizLines = 0;
    for (size_t at = 0, end; (end = diz.find("\r\n", at)) != std::string::npos; at = end + 2, ++dizLines)
        EXPECT_LE(end - at, 45u) << "FILE_ID.DIZ line " << dizLines + 1;
    EXPECT_GE(dizLines, 3);
    EXPECT_LE(dizLines, 10);

    std::string rip = Slurp(kPack / "SKETCH.RIP");
    EXPECT_EQ(rip.rfind("!|", 0), 0u) << "a RIP file starts with !|";
    // The pack comes without a RIP viewer: the viewer says so and leaves RIP files out.
    EXPECT_FALSE(fs::exists(kPack / "VECTORIX.EXE"));
}

// The control sequences of the text, in order: the parameters and the final letter of each
// (ESC [ 12;5 H gives "12;5H").
std::vector<std::string> Sequences(const std::string& bytes) {
    std::vector<std::string> found;
    for (size_t i = bytes.find("\x1b["); i != std::string::npos; i = bytes.find("\x1b[", i + 1)) {
        size_t end = bytes.find_first_not_of("0123456789;", i + 2);
        if (end != std::string::npos) found.push_back(bytes.substr(i + 2, end - i - 1));
    }
    return found;
}

// The text without its control sequences.
std::string Plain(const std::string& bytes) {
    std::string out;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes.compare(i, 2, "\x1b[") == 0) {
            i = bytes.find_first_not_of("0123456789;", i + 2);
            if (i == std::string::npos) break;
            continue;
        }
        out += bytes[i];
    }
    return out;
}

TEST(PackArt, ThePiecesShowWhatTheDisplayCanDo) {
    std::vector<std::string> ascii, moving;
    for (const fs::path& file : TextArt()) {
        std::string bytes = Slurp(file);
        std::string name = file.filename().string();
        if (Extension(file) == "ASC" && std::all_of(bytes.begin(), bytes.end(), [](char c) {
                return c == '\r' || c == '\n' || (c >= ' ' && c <= '~');
            }))
            ascii.push_back(name);
        // A piece that saves and restores the cursor and moves it every way draws out of order.
        std::set<char> finals;
        for (const std::string& seq : Sequences(bytes))
            if (seq.find(';') == std::string::npos) finals.insert(seq.back());
        if (std::all_of(std::begin("suABCD"), std::end("suABCD") - 1, [&](char c) { return finals.count(c) > 0; }))
            moving.push_back(name);
    }
    EXPECT_FALSE(ascii.empty()) << "an .ASC piece of plain ASCII";
    EXPECT_FALSE(moving.empty()) << "a piece with ESC[s, ESC[u and the four cursor moves";
}

TEST(PackArt, AnIcePieceCarriesItsRecordAndBrightBackgrounds) {
    // A piece in iCE colours: its record says non-blink, and its art sets bit 7 with a
    // background (ESC [ ... 5 ... 4n m), which shows as a bright background only then.
    int ice = 0;
    for (const fs::path& file : TextArt()) {
        std::optional<SauceTail> sauce = ReadSauceTail(Slurp(file));
        if (!sauce || !(sauce->flags & 1)) continue;
        ++ice;
        bool brightBackground = false;
        for (const std::string& seq : Sequences(sauce->art)) {
            // Appended piece by piece: GCC 12 warns falsely about a literal plus a string at -O2.
            std::string params = ";";
            params.append(seq, 0, seq.size() - 1).append(";");
            brightBackground |= seq.back() == 'm' && params.find(";5;") != std::string::npos &&
                                params.find(";4", params.find(";5;")) != std::string::npos;
        }
        EXPECT_TRUE(brightBackground) << file.filename() << " has no bright background";
    }
    EXPECT_GE(ice, 1) << "a piece in iCE colours with its SAUCE record";
}

// The first file a visitor sees tells them of the kinds that are not listed at first.
TEST(PackArt, TheFirstPieceListedPointsToTheOtherKinds) {
    std::vector<std::string> zen;
    for (const fs::path& file : TextArt())
        if (Extension(file) == "ZEN") zen.push_back(file.filename().string());
    std::sort(zen.begin(), zen.end());  // the order the viewer lists them in
    ASSERT_FALSE(zen.empty());
    EXPECT_EQ(zen.front(), "00README.ZEN");
    std::string text = Slurp(kPack / zen.front());
    std::string plain = Plain(text);
    for (const char* word : {"F2", "ANS", "NFO", "DIZ", "ASC", "RIP", "VECTORIX.EXE", "GIANT.GIF", kTallPiece})
        EXPECT_NE(plain.find(word), std::string::npos) << word;
    for (const fs::path& file : TextArt()) {
        if (Extension(file) == "ZEN") continue;
        EXPECT_TRUE(plain.find(Extension(file)) != std::string::npos) << file.filename() << "'s kind is not named";
    }
}

}  // namespace
