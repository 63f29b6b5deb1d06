// Writes a song as a 4-channel "M.K." module: header, order list, patterns, sample data.
#pragma once
#include <cstdint>
#include <vector>

#include "tools/mod_maker/song.h"

namespace modmaker {

std::vector<uint8_t> WriteMod(const Song& song);

}  // namespace modmaker
