// How long a song plays before it starts over.
#pragma once
#include "tools/mod_maker/song.h"

namespace modmaker {

// Follows the order as a player does, with speed and tempo changes (Fxx) and pattern breaks
// (Dxx); a position jump (Bxx) back to an earlier position ends the pass. In milliseconds.
double SongLengthMs(const Song& song);

}  // namespace modmaker
