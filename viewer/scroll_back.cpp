#include "viewer/scroll_back.h"
#include "viewer/viewer_state.h"

#include <algorithm>
#include <optional>

#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/video.h"
#include "viewer/colour_text.h"

namespace viewer {

namespace {

constexpr uint16_t kTextSegment = 0xB800;

void KeepRow(ScrollBackState& state, const uint8_t* cells) {
    std::vector<ScreenRow>& rows = state.keptRows;
    if (rows.size() < kKeptRowsMost) {
        // Room for all at the first row: the pages are only touched as rows come.
        if (rows.capacity() == 0) rows.reserve(kKeptRowsMost);
        ScreenRow row;  // every byte is set here, so the new row is not cleared first
        std::copy(cells, cells + kRowBytes, row.begin());
        rows.push_back(row);
        return;
    }
    std::copy(cells, cells + kRowBytes, rows[state.oldestRow].begin());
    state.oldestRow = (state.oldestRow + 1) % kKeptRowsMost;
}

// The whole piece as the prompt moves through it: the kept rows, oldest first, then the rows
// that stood above the prompt when it came.
class Piece {
public:
    explicit Piece(const ScrollBackState& state) : state_(state) {
        uint8_t screen[pc::kScreenBytes];
        pc::CopyFromScreen(screen);
        for (int r = 0; r < kViewRows; ++r)
            std::copy(screen + r * kRowBytes, screen + (r + 1) * kRowBytes, lastScreen_[static_cast<size_t>(r)].begin());
    }

    // The top row of the view at End, where the prompt starts.
    size_t LastTop() const { return state_.keptRows.size(); }

    const ScreenRow& Row(size_t i) const {
        size_t kept = state_.keptRows.size();
        if (i >= kept) return lastScreen_[i - kept];
        return state_.keptRows[(state_.oldestRow + i) % kept];
    }

    // Rows top .. top + 23 of the piece into rows 1-24 of the screen.
    void Show(size_t top) const {
        uint8_t cells[kViewRows * kRowBytes];
        for (int r = 0; r < kViewRows; ++r) {
            const ScreenRow& row = Row(top + static_cast<size_t>(r));
            std::copy(row.begin(), row.end(), cells + r * kRowBytes);
        }
        pc::MoveToMemory(kTextSegment, 0, cells, sizeof cells);
    }

private:
    const ScrollBackState& state_;
    std::array<ScreenRow, kViewRows> lastScreen_{};
};

// Where a key takes the view's top row, or nothing for a key that ends the prompt.
std::optional<size_t> Moved(size_t top, size_t lastTop, uint8_t character, uint8_t scanCode) {
    if (character != 0) return std::nullopt;
    switch (scanCode) {
        case pc::scan::kUp: return top > 0 ? top - 1 : 0;
        case pc::scan::kDown: return std::min(top + 1, lastTop);
        case pc::scan::kPgUp: return top > static_cast<size_t>(kViewRows) ? top - kViewRows : 0;
        case pc::scan::kPgDn: return std::min(top + kViewRows, lastTop);
        case pc::scan::kHome: return 0;
        case pc::scan::kEnd: return lastTop;
        default: return std::nullopt;
    }
}

}  // namespace

ScrollBackState& ScrollBack() { return Viewer().scrollBack; }

void StartKeepingRows() {
    ScrollBackState& state = ScrollBack();
    state = ScrollBackState{};
    pc::SetScrolledRowSink([&state](const uint8_t* cells) { KeepRow(state, cells); });
}

void StopKeepingRows() {
    pc::SetScrolledRowSink(nullptr);
    ScrollBack() = ScrollBackState{};
}

std::span<const uint8_t> KeptRowsInOrder() {
    static_assert(sizeof(ScreenRow) == kRowBytes, "rows lie back to back");
    pc::SetScrolledRowSink(nullptr);
    ScrollBackState& state = ScrollBack();
    std::vector<ScreenRow>& rows = state.keptRows;
    std::rotate(rows.begin(), rows.begin() + static_cast<ptrdiff_t>(state.oldestRow), rows.end());
    state.oldestRow = 0;
    return {reinterpret_cast<const uint8_t*>(rows.data()), rows.size() * kRowBytes};
}

void PromptWithScrollBack() {
    pc::SetScrolledRowSink(nullptr);
    const ScrollBackState& state = ScrollBack();
    if (state.keptRows.empty()) {
        PressKeyMarquee();
        return;
    }
    const Piece piece(state);
    size_t top = piece.LastTop();
    for (;;) {
        MarqueeUntilKey();
        uint8_t character = pc::ReadKey(), scanCode = character == 0 ? pc::ReadKey() : 0;
        std::optional<size_t> next = Moved(top, piece.LastTop(), character, scanCode);
        if (!next) return;
        if (*next == top) continue;
        top = *next;
        piece.Show(top);
    }
}

}  // namespace viewer
