// Reads an ANSI screen source: code page 437 bytes with escape sequences, drawn for one
// 80x25 text screen, into the 4000 cell bytes of that screen.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace screens {

constexpr int kColumns = 80;
constexpr int kRows = 25;
constexpr int kCellBytes = kColumns * kRows * 2;

using Cells = std::array<uint8_t, kCellBytes>;  // character, attribute; row by row

// Every cell starts as a blank in light grey on black. Bytes 13 (return), 10 (line feed:
// return and down), 26 (end of the drawing; what follows, such as an editor's record, is
// skipped) and 27 (an escape sequence) are controls; every other byte is a glyph. Supported
// sequences: colours and blink (m), cursor moves (A B C D H f s u), clearing (2J, K), and
// private modes (?...h, ?...l), which are ignored. A glyph in column 80 leaves the cursor
// there until the next glyph, so a full row followed by a line end takes one row.
// Fails, saying where, on any other sequence or on drawing below row 25.
bool ReadAnsiSource(std::string_view source, Cells& cells, std::string& error);

}  // namespace screens
