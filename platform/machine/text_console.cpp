// The text console: the cursor, the current attribute and the window's right edge, writing
// into text memory the way the CRT unit of a DOS compiler does.
#include <cstring>

#include "platform/console.h"
#include "platform/machine/machine.h"
#include "platform/machine/mixer.h"

namespace pc::machine {

namespace {

// Relaxed like the text bytes: a front end only needs to see the cursor eventually.
void SyncBiosCursor(Machine& m) {
    m.video.cursorColumn.store(static_cast<uint8_t>(m.console.column - 1), std::memory_order_relaxed);
    m.video.cursorRow.store(static_cast<uint8_t>(m.console.row - 1), std::memory_order_relaxed);
    MarkChanged(m);
}

// Text memory bytes are lock-free one-byte atomics with nothing around them, so 24 rows can
// move as one block: byte by byte, the scroll was most of the time spent showing text art.
// A front end reading meanwhile sees a half-moved screen, as it would with the byte loop.
static_assert(sizeof(Byte) == 1 && Byte::is_always_lock_free);

void ScrollUp(Machine& m) {
    Byte* base = TextCell(m, 1, 1);
    std::memmove(static_cast<void*>(base), static_cast<const void*>(base + kScreenColumns * 2),
                 (kScreenRows - 1) * kScreenColumns * 2);
    Byte* last = TextCell(m, 1, kScreenRows);
    for (int c = 0; c < kScreenColumns; ++c) {
        Store(last[c * 2], ' ');
        Store(last[c * 2 + 1], m.console.attr);
    }
}

void LineFeed(Machine& m) {
    if (++m.console.row > kScreenRows) {
        m.console.row = kScreenRows;
        ScrollUp(m);
    }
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
    CheckEnd(m);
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
    CheckEnd(m);
    for (int c = m.console.column; c <= kScreenColumns; ++c) {
        Byte* cell = TextCell(m, c, m.console.row);
        Store(cell[0], ' ');
        Store(cell[1], m.console.attr);
    }
    MarkChanged(m);
}

void GotoXY(int column, int row) {
    Machine& m = TheMachine();
    CheckEnd(m);
    if (column < 1 || column > m.console.windowRight || row < 1 || row > kScreenRows) return;
    m.console.column = column;
    m.console.row = row;
    SyncBiosCursor(m);
}

int WhereX() { return TheMachine().console.column; }
int WhereY() { return TheMachine().console.row; }

void WriteChar(uint8_t ch) {
    Machine& m = TheMachine();
    CheckEnd(m);
    TextConsole& c = m.console;
    switch (ch) {
        case 7: Bell(m); return;
        case 8:
            if (c.column > 1) --c.column;
            break;
        case 10: LineFeed(m); break;
        case 13: c.column = 1; break;
        default:
            // A column beyond the edge (left by a write with the edge at 81) wraps before the
            // next character, which then shows at the start of the new row.
            if (c.column > c.windowRight) {
                c.column = 1;
                LineFeed(m);
            }
            {
                Byte* cell = TextCell(m, c.column, c.row);
                Store(cell[0], ch);
                Store(cell[1], c.attr);
            }
            if (++c.column > c.windowRight) {
                c.column = 1;
                LineFeed(m);
            }
            break;
    }
    SyncBiosCursor(m);
}

void Write(std::string_view text) {
    for (char ch : text) WriteChar(static_cast<uint8_t>(ch));
}

void WriteLine(std::string_view text) {
    Write(text);
    WriteChar(13);
    WriteChar(10);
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

void CopyToScreen(const uint8_t* cells) {
    Machine& m = TheMachine();
    CheckEnd(m);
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
