// Seeds of the text-art target: the demo pack's art as it is, and small files for each thing
// the display reads: cursor moves to and past the edges, renditions, saved positions, the
// bottom-right cell, lines of every length and end, sequences cut at the end of the file.
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>

#include "fuzz/seeds/seeds.h"

namespace seeds {

void AnsiSeeds(Corpus& corpus, const std::string& packDirectory) {
    // The pack's text art: every committed file of it. The build adds its pictures and music
    // (and the viewer may leave its list file) beside them; those are not text art.
    for (const auto& entry : std::filesystem::directory_iterator(packDirectory)) {
        std::string name = entry.path().filename().string();
        std::string ext = entry.path().extension().string();
        for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (!entry.is_regular_file() || name[0] == '.' || ext == ".GIF" || ext == ".MOD" || ext == ".PART" ||
            ext == ".TMP")
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        corpus.Add("pack-" + name, std::string(std::istreambuf_iterator<char>(in), {}));
    }

    const std::pair<const char*, std::string_view> files[] = {
        {"cursor-moves", "\x1b[10;40Hx\x1b[5Ay\x1b[3Bz\x1b[12C!\x1b[99D?\x1b[H\x1b[0;0f.\r\n"},
        {"moves-past-the-edges", "\x1b[30;100H#\x1b[99999A\x1b[99999B\x1b[99999C\x1b[99999D\x1b[;5H+\r\n"},
        {"renditions", "\x1b[0;1;5;7;31;42mred\x1b[mplain\x1b[1;33;44mbold\x1b[37;40;0m\x1b[;;m\r\n"},
        {"save-and-restore", "\x1b[12;30Hhere\x1b[s\x1b[H\x1b[2Jcleared\x1b[u back\x1b[K\r\n"},
        {"bottom-right-cell", "\x1b[25;80HX\x1b[25;79HYZ\x1b[25;80H\x1b[1;31mW\r\n"},
        {"tabs-and-form-feed", "a\tb\t\tc\x0c" "after the clear\t\x1b[1;78H\tend\r\n"},
        {"line-ends", "cr lf\r\nlf alone\ncr alone\rtwo\r\r\n\r\nlast without end"},
        {"ctrl-z-ends-the-file", "shown\r\n\x1a" "never shown\x1b[2J"},
        {"long-line", std::string_view("0123456789012345678901234567890123456789012345678901234567890123456789"
                                       "0123456789012345678901234567890123456789012345678901234567890123456789"
                                       "0123456789012345678901234567890123456789012345678901234567890123456789"
                                       "01234567890123456789\x1b[1;3")},
        {"sequence-cut-at-the-end", "text \x1b["},
        {"escape-cut-at-the-end", "text \x1b"},
        {"escape-without-bracket", "\x1b" "7\x1b" "8\x1b" "c plain\r\n"},
        {"unknown-finals", "\x1b[5n\x1b[?25l\x1b[6;7r\x1b[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16z\r\n"},
        {"scroll-off-the-bottom", "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n11\r\n12\r\n13\r\n"
                                  "14\r\n15\r\n16\r\n17\r\n18\r\n19\r\n20\r\n21\r\n22\r\n23\r\n24\r\n25\r\n26\r\n27\r\n"},
        {"block-art", "\xdb\xdb\xb2\xb2\xb1\xb1\xb0\xb0\x1b[1;36m\xdc\xdf\xdc\xdf\x1b[0m \xc9\xcd\xbb\r\n\xc8\xcd\xbc\r\n"},
    };
    for (const auto& [name, bytes] : files) corpus.Add(name, bytes);
    // Parameters longer than the 255 kept.
    corpus.Add("parameters-past-255", "\x1b[" + std::string(300, '1') + ";" + std::string(20, '9') + "H@\r\n");
}

}  // namespace seeds
