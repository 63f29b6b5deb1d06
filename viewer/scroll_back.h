// The rows a text piece scrolls off the top of the screen, kept as cells while it is shown, and
// the key prompt after it that moves the rows above it through the whole piece.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace viewer {

constexpr size_t kKeptRowsMost = 10000;
constexpr int kViewRows = 24;  // rows 1-24: the key prompt keeps row 25

constexpr size_t kRowBytes = 160;  // 80 cells of character and attribute
using ScreenRow = std::array<uint8_t, kRowBytes>;

struct ScrollBackState {
    std::vector<ScreenRow> keptRows;  // oldest first until full, then a ring starting at oldestRow
    size_t oldestRow = 0;
};

ScrollBackState& ScrollBack();

// From here on every row that scrolls off the top is kept, the last 10000 of them; rows kept
// before are dropped.
void StartKeepingRows();
// No more rows are kept, and the kept ones are let go.
void StopKeepingRows();

// The key prompt after a piece. When rows scrolled off the top, Up and Down move the 24 rows
// above the prompt by one row through the piece, PgUp and PgDn by 24, Home to its first rows
// and End back to its last; any other key is read and ends the prompt. When nothing scrolled
// off, any key ends it.
void PromptWithScrollBack();

// No more rows are kept; the kept ones, oldest first, as one run of cells (160 bytes a row),
// which holds until the rows are let go.
std::span<const uint8_t> KeptRowsInOrder();

}  // namespace viewer
