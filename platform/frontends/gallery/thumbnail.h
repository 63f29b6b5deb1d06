// A tile's thumbnail: the top of a piece as --png draws it, made 240 pixels wide.
#pragma once
#include "platform/frontends/piece/shown_piece.h"

namespace pc::frontends {

constexpr int kThumbWidth = 240;
constexpr int kThumbMaxHeight = 180;  // the top of a taller piece, at the width's 4:3

// The piece drawn as --png draws it, its top scaled to kThumbWidth by averaging each
// thumbnail pixel's area of the picture, as a picture piece for the PNG writer.
ShownPiece Thumbnail(const ShownPiece& piece);

}  // namespace pc::frontends
