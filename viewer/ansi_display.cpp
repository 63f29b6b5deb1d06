#include "viewer/ansi_display.h"

#include <algorithm>
#include <iterator>

#include "platform/console.h"
#include "platform/dos.h"
#include "platform/timer.h"
#include "viewer/colour_text.h"
#include "viewer/error_tones.h"
#include "viewer/settings.h"

namespace viewer {

namespace {

constexpr uint8_t kEsc = 27;
constexpr size_t kMaxParams = 255;
constexpr size_t kMaxText = 255;  // a text, and a piece of a line read at once
constexpr uint8_t kIntensity = 0x08;
constexpr uint8_t kBlink = 0x80;
constexpr uint32_t kLinePauseMs[] = {0, 20, 75};  // FAST, MEDiUM, SLOW

enum : uint8_t { kText = 0, kAfterEsc = 1, kInSequence = 2 };

// Zero at program start. At namespace scope rather than inside Ansi(), so the path every
// character takes has no first-use check.
AnsiInterpreter interpreter;

// ANSI colour order (black, red, green, yellow, blue, magenta, cyan, white) to PC order.
constexpr uint8_t kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void EndSequence(AnsiInterpreter& a) {
    a.ansiState = kText;
    a.ansiParams.clear();
}

// The number before the first semicolon (0 when empty), removed with its semicolon. Values
// beyond the 16-bit range stop at 32767, which every command treats as "as far as possible".
int NextNumber(std::string& params) {
    size_t end = params.find(';');
    size_t len = end == std::string::npos ? params.size() : end;
    int value = 0;
    for (size_t i = 0; i < len; ++i) {
        value = value * 10 + (params[i] - '0');
        if (value > 32767) value = 32767;
    }
    params.erase(0, end == std::string::npos ? len : len + 1);
    return value;
}

int NextCount(std::string& params) {
    int n = NextNumber(params);
    return n == 0 ? 1 : n;
}

void ApplyRendition(int value) {
    uint8_t attr = pc::TextAttr();
    if (value == 0) {
        attr = 0x07;
    } else if (value == 1) {
        attr |= kIntensity;
    } else if (value == 5) {
        attr |= kBlink;
    } else if (value == 7) {
        uint8_t fg = attr & 0x07, bg = (attr >> 4) & 0x07;
        attr = static_cast<uint8_t>((attr & kBlink) | (fg << 4) | bg);
    } else if (value >= 30 && value <= 37) {
        attr = static_cast<uint8_t>((attr & ~0x07) | kAnsiToPc[value - 30]);
    } else if (value >= 40 && value <= 47) {
        attr = static_cast<uint8_t>((attr & ~0x70) | (kAnsiToPc[value - 40] << 4));
    }
    pc::SetTextAttr(attr);
}

// Runs the command of a final character; any other character does nothing.
void RunCommand(AnsiInterpreter& a, uint8_t finalChar) {
    std::string& p = a.ansiParams;
    switch (finalChar) {
        case 'H':
        case 'f': {
            int row = std::min(NextCount(p), pc::kScreenRows);
            int column = std::min(NextCount(p), pc::kScreenColumns);
            pc::GotoXY(column, row);
            return;
        }
        case 'A': pc::GotoXY(pc::WhereX(), std::max(pc::WhereY() - NextCount(p), 1)); return;
        case 'B':
            pc::GotoXY(pc::WhereX(), std::min(pc::WhereY() + NextCount(p), pc::kScreenRows));
            return;
        case 'C':
            pc::GotoXY(std::min(pc::WhereX() + NextCount(p), pc::kScreenColumns), pc::WhereY());
            return;
        case 'D': pc::GotoXY(std::max(pc::WhereX() - NextCount(p), 1), pc::WhereY()); return;
        case 'J': pc::ClearScreen(); return;
        case 'K': pc::ClearToEndOfLine(); return;
        case 'm':
            // No parameters at all means a single 0.
            if (p.empty()) ApplyRendition(0);
            while (!p.empty()) ApplyRendition(NextNumber(p));
            return;
        case 's':
            a.savedColumn = static_cast<uint8_t>(pc::WhereX());
            a.savedRow = static_cast<uint8_t>(pc::WhereY());
            return;
        case 'u': pc::GotoXY(a.savedColumn, a.savedRow); return;
        default: return;
    }
}

// Inside an escape or control sequence: out of the way of the text path, which is taken far
// more often.
[[gnu::noinline]] void PutSequenceChar(uint8_t ch) {
    AnsiInterpreter& a = interpreter;
    if (a.ansiState == kAfterEsc) {
        if (ch == '[') {
            a.ansiState = kInSequence;
            a.ansiParams.clear();
        } else {
            a.ansiState = kText;
        }
        return;
    }
    if ((ch >= '0' && ch <= '9') || ch == ';') {
        if (a.ansiParams.size() < kMaxParams) a.ansiParams += static_cast<char>(ch);
        return;
    }
    RunCommand(a, ch);
    EndSequence(a);
}

// The bottom-right cell: with the edge at 81 the write neither wraps nor scrolls, and the
// cursor is left at column 81 until the next line end.
[[gnu::noinline]] void WriteBottomRight(uint8_t ch) {
    pc::SetWindowRight(pc::kScreenColumns + 1);
    pc::WriteChar(ch);
    pc::SetWindowRight(pc::kScreenColumns);
}

}  // namespace

AnsiInterpreter& Ansi() { return interpreter; }

void AnsiPutChar(uint8_t ch) {
    if (interpreter.ansiState != kText) return PutSequenceChar(ch);
    switch (ch) {
        case kEsc: interpreter.ansiState = kAfterEsc; return;
        case 9: pc::GotoXY((pc::WhereX() / 8 + 1) * 8, pc::WhereY()); return;
        case 12: pc::ClearScreen(); return;
        default: break;
    }
    if (pc::WhereX() == pc::kScreenColumns && pc::WhereY() == pc::kScreenRows) [[unlikely]]
        return WriteBottomRight(ch);
    pc::WriteChar(ch);
}

void AnsiWriteLine(std::string_view text) {
    for (char ch : text.substr(0, kMaxText)) AnsiPutChar(static_cast<uint8_t>(ch));
    pc::WriteChar(13);
    pc::WriteChar(10);
}

void ShowTextArt(std::string_view fileName) {
    pc::TextBackground(0);
    pc::ClearScreen();

    pc::TextFile file;
    if (pc::TryReset(file, fileName) != 0) {
        // The list was made earlier; the file may have gone or become unreadable since.
        // The screen is already clear and the cursor at the top left.
        pc::Write("File not found, try again");
        ErrorTones();
        return;
    }
    uint8_t speed = Settings().DisplaySpeed;
    uint32_t pauseMs = speed < std::size(kLinePauseMs) ? kLinePauseMs[speed] : 0;
    while (!pc::Eof(file)) {
        while (!pc::Eoln(file)) {
            for (char ch : pc::ReadPiece(file, kMaxText)) AnsiPutChar(static_cast<uint8_t>(ch));
            if (pauseMs > 0) pc::Delay(pauseMs);
        }
        pc::SkipLine(file);
        pc::WriteChar(13);
        pc::WriteChar(10);
    }
    pc::Close(file);
    pc::WriteChar(13);
    pc::WriteChar(10);
    PressKeyMarquee();
}

}  // namespace viewer
