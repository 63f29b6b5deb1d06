// One piece shown for a front end that takes it away instead of showing it (a picture file,
// text on standard output): which file it asks for, and the moment the piece is complete.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

// The DOS name of the file of the current directory the front end asks for; empty when the
// front end shows the screen itself.
std::string PieceName();
// The piece stands complete on the screen; rowsAbove are the rows that scrolled off the top
// before it, 80 cells of character and attribute each, oldest first. The front end reads the
// screen now: what the program does afterwards is not part of the piece.
void PieceShown(std::span<const uint8_t> rowsAbove = {});
// What the piece's SAUCE record says of it, as code page 437 text, for a front end that
// describes the piece beside its picture; told before PieceShown, and only when there is one.
struct PieceFacts {
    std::string title, author, group, date;  // the date as CCYYMMDD
    uint16_t width = 0;                      // the columns the art declares; 0: none
    bool iceColours = false;
    std::vector<std::string> comments;       // the comment block's lines, their blanks trimmed
};
void PieceDescribed(const PieceFacts& facts);
// The piece cannot be shown, for this reason (the program's own message).
void PieceRefused(std::string_view reason);

}  // namespace pc
