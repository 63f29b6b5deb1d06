// Small modules for tests, made by the MOD maker the way the GIF tests make their pictures.
#pragma once
#include <string>
#include <vector>

#include "tools/mod_maker/mod_writer.h"
#include "tools/mod_maker/song.h"

namespace test_support {

// One pattern, played over and over: a held square wave at full volume, a C-2 note (period
// 428) on the first channel every `every` rows from row 0.
inline std::string SquareMod(const std::string& title = "square", int every = 16) {
    modmaker::Song song;
    song.title = title;
    modmaker::Instrument square;
    square.name = "square";
    song.instruments[0] = square;
    modmaker::Pattern pattern;
    for (int row = 0; row < modmaker::kRowsPerPattern; row += every) pattern.rows[row][0] = {428, 1, 0, 0};
    song.patterns.push_back(pattern);
    song.order = {0};
    std::vector<uint8_t> bytes = modmaker::WriteMod(song);
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace test_support
