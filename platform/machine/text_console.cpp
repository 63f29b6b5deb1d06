// The text console: the cursor, the current attribute and the window's right edge, writing
// into text memory the way the CRT unit of a DOS compiler does.
#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/console.h"
#include "platform/machine/machine.h"
#include "platform/machine/mixer.h"

namespace pc::machine {

namespace {

// Relaxed like the text bytes: a front end only needs to see the cursor eventually.
inline void PlaceBiosCursor(Machine& m, int column, int row) {
    m.video.cursorColumn.store(static_cast<uint8_t>(column - 1), std::memory_order_relaxed);
    m.video.cursorRow.store(static_cast<uint8_t>(row - 1), std::memory_order_relaxed);
    MarkChanged(m);
}

inline void SyncBiosCursor(Machine& m) { PlaceBiosCursor(m, m.console.column, m.console.row); }

// The 24 rows move as one plain block, as CopyIntoVideoMemory's copies do (byte by byte, the
// scroll was most of the time spent showing text art); the block overlaps, so it is a move of
// its own. The sink reads the top row where it stands, since only this thread writes text
// memory; the new bottom row is blank cells in the current attribute, put as words of four
// cells (first byte lowest).
__attribute__((no_sanitize("thread"))) void ScrollUp(Machine& m) {
    Byte* base = TextCell(m, 1, 1);
    if (m.hooks.scrolledRow) m.hooks.scrolledRow(reinterpret_cast<const uint8_t*>(base));
    std::memmove(static_cast<void*>(base), static_cast<const void*>(base + kScreenColumns * 2),
                 (kScreenRows - 1) * kScreenColumns * 2);
    const uint64_t blanks = (uint64_t{m.console.attr} << 8 | ' ') * 0x0001000100010001ULL;
    auto* bottom = reinterpret_cast<unsigned char*>(TextCell(m, 1, kScreenRows));
    for (int c = 0; c < kScreenColumns; c += 4) std::memcpy(bottom + c * 2, &blanks, sizeof blanks);
}

// Characters 7, 8, 10 and 13 move the cursor or ring; every other byte is a glyph.
bool IsControl(uint8_t ch) { return ch < 14 && ((1u << ch) & 0x2580u); }

// Up to eight bytes from p as one word, the first byte lowest; the bytes past n are zero.
// Short loads overlap rather than loop, so a run of any length costs about the same.
uint64_t LoadWord(const char* p, size_t n) {
    if (n >= 8) {
        uint64_t w;
        std::memcpy(&w, p, 8);
        return w;
    }
    if (n >= 4) {
        uint32_t lo, hi;
        std::memcpy(&lo, p, 4);
        std::memcpy(&hi, p + n - 4, 4);
        return lo | static_cast<uint64_t>(hi) << (8 * (n - 4));
    }
    if (n >= 2) {
        uint16_t lo, hi;
        std::memcpy(&lo, p, 2);
        std::memcpy(&hi, p + n - 2, 2);
        return lo | static_cast<uint64_t>(hi) << (8 * (n - 2));
    }
    return n == 1 ? static_cast<uint8_t>(p[0]) : 0;
}

// The length of the run of glyphs at the start of p, at most limit: eight bytes at a time are
// looked at for one below 14, where the controls are.
size_t GlyphRun(const char* p, size_t limit) {
    static_assert(std::endian::native == std::endian::little, "words are read first byte lowest");
    constexpr uint64_t kOnes = 0x0101010101010101ULL, kHigh = 0x8080808080808080ULL;
    size_t i = 0;
    while (i < limit) {
        size_t n = std::min<size_t>(8, limit - i);
        uint64_t w = LoadWord(p + i, n);
        // The lowest flagged byte is the first below 14 (a borrow only flags bytes above it).
        uint64_t low = (w - 14 * kOnes) & ~w & kHigh;
        if (n < 8) low &= (uint64_t{1} << (8 * n)) - 1;
        if (low == 0) {
            i += n;
            continue;
        }
        size_t at = i + static_cast<size_t>(std::countr_zero(low)) / 8;
        if (IsControl(static_cast<uint8_t>(p[at]))) return at;
        i = at + 1;
    }
    return limit;
}

// Glyphs in one attribute into consecutive cells. Cells go in blocks of a fixed size (the
// last block of a run overlapping the one before it), so the copies are whole words.
template <size_t kGlyphs>
void CopyBlock(Byte* to, const char* glyphs, uint8_t attr) {
    uint8_t cells[kGlyphs * 2];
    for (size_t j = 0; j < kGlyphs; ++j) {
        cells[j * 2] = static_cast<uint8_t>(glyphs[j]);
        cells[j * 2 + 1] = attr;
    }
    CopyIntoVideoMemory(to, cells, sizeof cells);
}

inline void CopyCells(Byte* to, const char* glyphs, size_t n, uint8_t attr) {
    if (n >= 8) {
        for (size_t k = 0; k + 8 <= n; k += 8) CopyBlock<8>(to + k * 2, glyphs + k, attr);
        if (n % 8) CopyBlock<8>(to + (n - 8) * 2, glyphs + n - 8, attr);
    } else if (n >= 4) {
        CopyBlock<4>(to, glyphs, attr);
        CopyBlock<4>(to + (n - 4) * 2, glyphs + n - 4, attr);
    } else if (n >= 2) {
        CopyBlock<2>(to, glyphs, attr);
        CopyBlock<2>(to + (n - 2) * 2, glyphs + n - 2, attr);
    } else if (n == 1) {
        CopyBlock<1>(to, glyphs, attr);
    }
}

void LineFeed(Machine& m) {
    if (++m.console.row > kScreenRows) {
        m.console.row = kScreenRows;
        ScrollUp(m);
    }
}

// One glyph at the cursor. A column beyond the edge (left by a write with the edge at 81)
// wraps before the glyph, which then shows at the start of the new row.
void PutGlyph(Machine& m, uint8_t ch) {
    TextConsole& c = m.console;
    if (c.column > c.windowRight) {
        c.column = 1;
        LineFeed(m);
    }
    Byte* cell = TextCell(m, c.column, c.row);
    Store(cell[0], ch);
    Store(cell[1], c.attr);
    if (++c.column > c.windowRight) {
        c.column = 1;
        LineFeed(m);
    }
}

// WriteGlyphs anywhere: runs that wrap, the bottom-right cell, an edge moved.
[[gnu::noinline]] void WriteGlyphsAnywhere(Machine& m, std::string_view glyphs) {
    TextConsole& c = m.console;
    const char* p = glyphs.data();
    size_t left = glyphs.size();
    while (left > 0) {
        if (c.column == kScreenColumns && c.row == kScreenRows) [[unlikely]] {
            // The bottom-right cell, with the edge at 81 for it alone.
            SyncBiosCursor(m);
            EnterService(m);
            c.windowRight = kScreenColumns + 1;
            PutGlyph(m, static_cast<uint8_t>(*p++));
            c.windowRight = kScreenColumns;
            --left;
            continue;
        }
        if (c.column > kScreenColumns || c.windowRight != kScreenColumns) [[unlikely]] {
            // A wrap still to come, or an edge moved by someone else: one glyph as WriteChar
            // places it.
            PutGlyph(m, static_cast<uint8_t>(*p++));
            --left;
            continue;
        }
        // The glyphs hold no control, so a run goes in one copy up to the row's edge; on the
        // last row, up to the cell before the corner, so that the copy never scrolls.
        size_t room = static_cast<size_t>(kScreenColumns - c.column + (c.row < kScreenRows ? 1 : 0));
        size_t n = std::min(room, left);
        CopyCells(TextCell(m, c.column, c.row), p, n, c.attr);
        p += n;
        left -= n;
        c.column += static_cast<int>(n);
        if (c.column > kScreenColumns) {
            c.column = 1;
            LineFeed(m);
        }
    }
    SyncBiosCursor(m);
}

}  // namespace

void Bell(Machine& m) {
    Log(m, "speaker", "bell");
    if (m.mixer) m.mixer->Bell(NowNs(m));
}

}  // namespace pc::machine

namespace pc {

using namespace pc::machine;

void ClearScreen() {
    Machine& m = TheMachine();
    EnterService(m);
    Byte* base = TextCell(m, 1, 1);
    for (int i = 0; i < kScreenColumns * kScreenRows; ++i) {
        Store(base[i * 2], ' ');
        Store(base[i * 2 + 1], m.console.attr);
    }
    m.console.column = 1;
    m.console.row = 1;
    SyncBiosCursor(m);
}

void ClearToEndOfLine() {
    Machine& m = TheMachine();
    EnterService(m);
    for (int c = m.console.column; c <= kScreenColumns; ++c) {
        Byte* cell = TextCell(m, c, m.console.row);
        Store(cell[0], ' ');
        Store(cell[1], m.console.attr);
    }
    MarkChanged(m);
}

void GotoXY(int column, int row) {
    Machine& m = TheMachine();
    EnterService(m);
    if (column < 1 || column > m.console.windowRight || row < 1 || row > kScreenRows) return;
    m.console.column = column;
    m.console.row = row;
    SyncBiosCursor(m);
}

int WhereX() { return TheMachine().console.column; }
int WhereY() { return TheMachine().console.row; }

void WriteChar(uint8_t ch) {
    Machine& m = TheMachine();
    EnterService(m);
    TextConsole& c = m.console;
    switch (ch) {
        case 7: Bell(m); return;
        case 8:
            if (c.column > 1) --c.column;
            break;
        case 10: LineFeed(m); break;
        case 13: c.column = 1; break;
        default: PutGlyph(m, ch); break;
    }
    SyncBiosCursor(m);
}

void Write(std::string_view text) {
    Machine& m = TheMachine();
    CatchUp(m);
    TextConsole& c = m.console;
    const char* p = text.data();
    size_t left = text.size();
    while (left > 0) {
        if (IsControl(static_cast<uint8_t>(*p))) {
            WriteChar(static_cast<uint8_t>(*p++));
            --left;
            continue;
        }
        // A run of glyphs up to the edge goes into the row in one copy, as WriteChar would
        // place them one by one.
        if (c.column > c.windowRight) {
            c.column = 1;
            LineFeed(m);
        }
        size_t room = static_cast<size_t>(c.windowRight - c.column + 1);
        size_t n = GlyphRun(p, std::min(room, left));
        CopyCells(TextCell(m, c.column, c.row), p, n, c.attr);
        p += n;
        left -= n;
        c.column += static_cast<int>(n);
        if (c.column > c.windowRight) {
            c.column = 1;
            LineFeed(m);
        }
    }
    SyncBiosCursor(m);
}

void WriteGlyphs(std::string_view glyphs) { WriteGlyphs(glyphs, TheMachine().console.attr); }

namespace {
// WriteGlyphs when a pause is owed, or the glyphs may wrap or reach the corner.
[[gnu::noinline]] void WriteGlyphsSlowly(Machine& m, std::string_view glyphs, uint8_t attr) {
    CatchUp(m);
    m.console.attr = attr;
    WriteGlyphsAnywhere(m, glyphs);
}
}  // namespace

void WriteGlyphs(std::string_view glyphs, uint8_t attr) {
    Machine& m = TheMachine();
    TextConsole& c = m.console;
    const size_t n = glyphs.size();
    const int column = c.column, row = c.row;
    // The common case, a glyph or two between colour changes with no pause owed: they end
    // before the row's last column, so there is neither a wrap nor the corner to see to. One
    // or two go as the cells of the first and the last (the same cell for one), with no test
    // of the count. Everything else is a tail call, so this path saves no registers, and the
    // cursor and attribute are used from locals, as the stores to text memory may alias them.
    if (!m.clock.owed.load(std::memory_order_relaxed) && c.windowRight == kScreenColumns && n - 1 < 2 &&
        column + static_cast<int>(n) <= kScreenColumns) [[likely]] {
        c.attr = attr;
        c.column = column + static_cast<int>(n);
        Byte* cell = TextCell(m, column, row);
        Store(cell[0], static_cast<uint8_t>(glyphs[0]));
        Store(cell[1], attr);
        Store(cell[2 * n - 2], static_cast<uint8_t>(glyphs[n - 1]));
        Store(cell[2 * n - 1], attr);
        PlaceBiosCursor(m, column + static_cast<int>(n), row);
        return;
    }
    WriteGlyphsSlowly(m, glyphs, attr);
}

void WriteLineEnd() {
    Machine& m = TheMachine();
    EnterService(m);
    m.console.column = 1;
    LineFeed(m);
    SyncBiosCursor(m);
}

void WriteLine(std::string_view text) {
    Write(text);
    WriteLineEnd();
}

uint8_t TextAttr() { return TheMachine().console.attr; }
void SetTextAttr(uint8_t attr) { TheMachine().console.attr = attr; }

void TextColor(uint8_t colour) {
    uint8_t& a = TheMachine().console.attr;
    a = static_cast<uint8_t>((a & 0x70) | (colour & 0x8F));
}

void TextBackground(uint8_t colour) {
    uint8_t& a = TheMachine().console.attr;
    a = static_cast<uint8_t>((a & 0x8F) | ((colour & 0x07) << 4));
}

void SetWindowRight(int column) {
    TheMachine().console.windowRight = column <= 80 ? 80 : 81;
}
int WindowRight() { return TheMachine().console.windowRight; }

void SetScrolledRowSink(ScrolledRowSink sink) { TheMachine().hooks.scrolledRow = std::move(sink); }

void CopyToScreen(const uint8_t* cells) {
    Machine& m = TheMachine();
    EnterService(m);
    Byte* base = TextCell(m, 1, 1);
    for (int i = 0; i < kScreenBytes; ++i) Store(base[i], cells[i]);
    MarkChanged(m);
}

void CopyFromScreen(uint8_t* cells) {
    Machine& m = TheMachine();
    const Byte* base = TextCell(m, 1, 1);
    for (int i = 0; i < kScreenBytes; ++i) cells[i] = Load(base[i]);
}

}  // namespace pc
