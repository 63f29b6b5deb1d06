#include "viewer/ansi_display.h"
#include "viewer/viewer_state.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <functional>
#include <iterator>
#include <optional>

#include "platform/console.h"
#include "platform/dos.h"
#include "platform/keyboard.h"
#include "platform/piece.h"
#include "platform/timer.h"
#include "platform/video.h"
#include "viewer/colour_text.h"
#include "viewer/error_tones.h"
#include "viewer/sauce.h"
#include "viewer/scroll_back.h"
#include "viewer/settings.h"

namespace viewer {

namespace {

using pc::colour::kBlink;
using pc::key::kEsc;  // the byte that starts a sequence
constexpr size_t kMaxParams = 255;
constexpr size_t kMaxText = 255;  // a text, and a piece of a line read at once
constexpr size_t kFastPiece = 4096;  // a piece of a line read at once at FAST
constexpr uint8_t kIntensity = 0x08;
constexpr uint32_t kLinePauseMs[] = {0, 20, 75};  // FAST, MEDiUM, SLOW

enum : uint8_t { kText = 0, kAfterEsc = 1, kInSequence = 2 };

AnsiInterpreter& interpreter = viewerState.ansi;

// ANSI colour order (black, red, green, yellow, blue, magenta, cyan, white) to PC order.
constexpr uint8_t kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void EndSequence(AnsiInterpreter& a) {
    a.ansiState = kText;
    a.ansiParams.clear();
}

// The numbers of a sequence's parameters, taken from the left. Each number is the value of
// the digits before the next semicolon (0 when there are none); a trailing semicolon starts
// no number, and past the last number every one is 0. Values beyond the 16-bit range stop at
// 32767, which every command treats as "as far as possible".
class Numbers {
public:
    // Reads the digits and semicolons at the start of text, at most kMaxParams of them; gives
    // how many there were in all (past kMaxParams too).
    size_t Read(std::string_view text) {
        size_t i = 0;
        int value = 0;
        count_ = 0;
        taken_ = 0;
        const size_t limit = std::min(text.size(), kMaxParams);
        for (; i < limit; ++i) {
            unsigned d = static_cast<uint8_t>(text[i]) - static_cast<unsigned>('0');
            if (d < 10) {
                value = std::min(value * 10 + static_cast<int>(d), 32767);
            } else if (d == ';' - '0') {
                values_[count_++] = static_cast<int16_t>(value);
                value = 0;
            } else {
                break;
            }
        }
        if (i > 0 && text[i - 1] != ';') values_[count_++] = static_cast<int16_t>(value);
        if (i == limit)
            while (i < text.size() && IsParameter(static_cast<uint8_t>(text[i]))) ++i;
        return i;
    }

    bool Empty() const { return taken_ >= count_; }
    int Next() { return taken_ < count_ ? values_[taken_++] : 0; }
    int NextCount() {
        int n = Next();
        return n == 0 ? 1 : n;
    }

    // The digits and ';' (30h-39h and 3Bh; not the ':' between them), in one test.
    static bool IsParameter(uint8_t ch) {
        unsigned d = ch - static_cast<unsigned>('0');
        return d < 12 && ((0xBFFu >> d) & 1);
    }

private:
    int16_t values_[kMaxParams + 1];  // as many as semicolons and one more; the first count_ are set
    size_t count_ = 0, taken_ = 0;
};

// What each rendition value below 48 keeps of the attribute and what it sets; 7, the swap
// of foreground and background, has a step of its own.
struct Rendition {
    uint8_t keep = 0xFF, set = 0;
};
constexpr auto kRenditions = [] {
    std::array<Rendition, 48> r{};
    r[0] = {0x00, 0x07};
    r[1] = {0xFF, kIntensity};
    r[5] = {0xFF, kBlink};
    for (int c = 0; c < 8; ++c) {
        r[30 + c] = {static_cast<uint8_t>(~0x07), kAnsiToPc[c]};
        r[40 + c] = {static_cast<uint8_t>(~0x70), static_cast<uint8_t>(kAnsiToPc[c] << 4)};
    }
    return r;
}();

uint8_t ApplyRendition(uint8_t attr, int value) {
    if (value == 7) {
        // Intensity off, then foreground and background change places; blink stays.
        uint8_t fg = attr & 0x07, bg = (attr >> 4) & 0x07;
        return static_cast<uint8_t>((attr & kBlink) | (fg << 4) | bg);
    }
    if (value >= static_cast<int>(kRenditions.size())) return attr;
    const Rendition& r = kRenditions[static_cast<size_t>(value)];
    return static_cast<uint8_t>((attr & r.keep) | r.set);
}

// The longest parameter text that a colour change is read from at once; a longer one goes
// the general way.
constexpr size_t kShortColourParams = 32;

// A plain colour change at the start of text (ESC [ comes first), applied as RunCommand would
// apply it; gives its length, or 0 with nothing changed for any other sequence. One whose
// parameters and m lie in the 8 bytes after ESC [ is looked up by those bytes among the ones
// met before, and kept there when it is new and does not swap the colours (7 is no change of
// kept and set bits); so the numbers of a change met again are not read again. The attribute
// is the caller's copy of the console's.
size_t ColourChange(AnsiInterpreter& a, std::string_view text, uint8_t& attr) {
    static_assert(std::endian::native == std::endian::little, "words are read first byte lowest");
    constexpr uint64_t kOnes = 0x0101010101010101ULL, kHigh = 0x8080808080808080ULL;
    AnsiInterpreter::RememberedColour* slot = nullptr;
    uint64_t key = 0;
    size_t keyBytes = 0;
    if (text.size() >= 10) {
        uint64_t w;
        std::memcpy(&w, text.data() + 2, 8);
        uint64_t x = w ^ ('m' * kOnes);
        // The lowest flagged byte is the first m (a borrow only flags bytes above it).
        if (uint64_t m = (x - kOnes) & ~x & kHigh) {
            keyBytes = static_cast<size_t>(std::countr_zero(m)) / 8 + 1;
            key = keyBytes == 8 ? w : w & ((uint64_t{1} << (8 * keyBytes)) - 1);
            slot = &a.colours[(key * 0x9E3779B97F4A7C15ULL) >> 52];
            if (slot->key == key) {
                attr = static_cast<uint8_t>((attr & slot->keep) | slot->set);
                return 2 + keyBytes;
            }
        }
    }
    // Not met before: the parameters are read once, each number applied to a copy of the
    // attribute and folded into what the change keeps and sets; anything but digits and
    // semicolons before the m, or no m within reach, leaves the attribute as it was.
    const size_t limit = std::min(text.size(), 2 + kShortColourParams);
    uint8_t changed = attr;
    Rendition change;
    bool swaps = false;
    auto take = [&](int value) {
        changed = ApplyRendition(changed, value);
        if (value == 7) swaps = true;
        if (value >= static_cast<int>(kRenditions.size()) || value == 7) return;
        const Rendition& r = kRenditions[static_cast<size_t>(value)];
        change = {static_cast<uint8_t>(change.keep & r.keep), static_cast<uint8_t>((change.set & r.keep) | r.set)};
    };
    int value = 0;
    size_t i = 2;
    for (; i < limit && text[i] != 'm'; ++i) {
        unsigned d = static_cast<uint8_t>(text[i]) - static_cast<unsigned>('0');
        if (d < 10) {
            value = std::min(value * 10 + static_cast<int>(d), 32767);
        } else if (text[i] == ';') {
            take(value);
            value = 0;
        } else {
            return 0;
        }
    }
    if (i == limit) return 0;
    // A number ends at a semicolon, the last is there unless a semicolon ends the parameters,
    // and none at all is a single 0.
    if (i == 2 || text[i - 1] != ';') take(value);
    attr = changed;
    // A slot means the m was among the 8 bytes, and it is the m found here.
    if (slot && !swaps) *slot = {key, change.keep, change.set};
    return i + 1;
}

// Runs the command of a final character; any other character does nothing.
void RunCommand(AnsiInterpreter& a, Numbers& p, uint8_t finalChar) {
    switch (finalChar) {
        case 'H':
        case 'f': {
            int row = std::min(p.NextCount(), pc::kScreenRows);
            int column = std::min(p.NextCount(), pc::kScreenColumns);
            pc::GotoXY(column, row);
            return;
        }
        case 'A': pc::GotoXY(pc::WhereX(), std::max(pc::WhereY() - p.NextCount(), 1)); return;
        case 'B':
            pc::GotoXY(pc::WhereX(), std::min(pc::WhereY() + p.NextCount(), pc::kScreenRows));
            return;
        case 'C':
            pc::GotoXY(std::min(pc::WhereX() + p.NextCount(), pc::kScreenColumns), pc::WhereY());
            return;
        case 'D': pc::GotoXY(std::max(pc::WhereX() - p.NextCount(), 1), pc::WhereY()); return;
        case 'J': pc::ClearScreen(); return;
        case 'K': pc::ClearToEndOfLine(); return;
        case 'm': {
            uint8_t attr = pc::TextAttr();
            // No parameters at all means a single 0.
            if (p.Empty()) attr = ApplyRendition(attr, 0);
            while (!p.Empty()) attr = ApplyRendition(attr, p.Next());
            pc::SetTextAttr(attr);
            return;
        }
        case 's':
            a.savedColumn = static_cast<uint8_t>(pc::WhereX());
            a.savedRow = static_cast<uint8_t>(pc::WhereY());
            return;
        case 'u': pc::GotoXY(a.savedColumn, a.savedRow); return;
        default: return;
    }
}

// Takes the characters of an escape or control sequence from the start of text, up to and
// including the one that ends it; gives how many it took.
size_t TakeSequence(AnsiInterpreter& a, std::string_view text) {
    size_t i = 0;
    if (a.ansiState == kAfterEsc) {
        if (text[i++] == '[') {
            a.ansiState = kInSequence;
            a.ansiParams.clear();
        } else {
            a.ansiState = kText;
            return i;
        }
    }
    Numbers numbers;
    size_t end = i + numbers.Read(text.substr(i));
    if (end == text.size() || !a.ansiParams.empty()) {
        // A sequence over more than one piece gathers its parameters as it goes.
        size_t room = kMaxParams - std::min(a.ansiParams.size(), kMaxParams);
        a.ansiParams.append(text.substr(i, std::min(end - i, room)));
        if (end == text.size()) return end;  // the sequence goes on in the next piece
        numbers.Read(a.ansiParams);
    }
    RunCommand(a, numbers, static_cast<uint8_t>(text[end]));
    EndSequence(a);
    return end + 1;
}

// The bottom-right cell: with the edge at 81 the write neither wraps nor scrolls, and the
// cursor is left at column 81 until the next line end.
[[gnu::noinline]] void WriteBottomRight(uint8_t ch) {
    pc::SetWindowRight(pc::kScreenColumns + 1);
    pc::WriteChar(ch);
    pc::SetWindowRight(pc::kScreenColumns);
}

// The characters that are neither the interpreter's (ESC, TAB, form feed) nor the console's
// controls (bell, back, line feed, return): glyphs, written as they come.
constexpr auto kGlyph = [] {
    std::array<bool, 256> glyph{};
    for (int ch = 0; ch < 256; ++ch)
        glyph[ch] = ch != kEsc && ch != 7 && ch != 8 && ch != 9 && ch != 10 && ch != 12 && ch != 13;
    return glyph;
}();

// The length of the run of glyphs at the start of text. Every character that stops a run is
// below 28, so eight bytes at a time are looked at for one that is.
size_t GlyphRun(std::string_view text) {
    static_assert(std::endian::native == std::endian::little, "words are read first byte lowest");
    constexpr uint64_t kOnes = 0x0101010101010101ULL, kHigh = 0x8080808080808080ULL;
    size_t i = 0;
    while (i + 8 <= text.size()) {
        uint64_t w;
        std::memcpy(&w, text.data() + i, 8);
        // The lowest flagged byte is the first below 28 (a borrow only flags bytes above it).
        uint64_t low = (w - 28 * kOnes) & ~w & kHigh;
        if (low == 0) {
            i += 8;
            continue;
        }
        size_t at = i + static_cast<size_t>(std::countr_zero(low)) / 8;
        if (!kGlyph[static_cast<uint8_t>(text[at])]) return at;
        i = at + 1;
    }
    while (i < text.size() && kGlyph[static_cast<uint8_t>(text[i])]) ++i;
    return i;
}

// The characters of text through the interpreter, as AnsiPutChar would take them one by one:
// glyphs and parameters in runs. The attribute is kept here while colour changes and glyph
// runs follow one another, and is the console's again around every other step and at the end.
void AnsiWrite(std::string_view text) {
    AnsiInterpreter& a = interpreter;
    uint8_t attr = pc::TextAttr();
    // A step that reads or sets the console's attribute itself.
    auto inConsole = [&attr](auto step) {
        pc::SetTextAttr(attr);
        step();
        attr = pc::TextAttr();
    };
    while (!text.empty()) {
        if (a.ansiState != kText) {
            inConsole([&] { text.remove_prefix(TakeSequence(a, text)); });
            continue;
        }
        if (text[0] == kEsc) {
            // The common case: ESC [, its parameters and its final character all in this
            // piece, run at once. One that goes on in the next piece takes the general way.
            if (text.size() > 2 && text[1] == '[') {
                if (size_t length = ColourChange(a, text, attr)) {
                    text.remove_prefix(length);
                    // Glyphs most often follow: they go at once, without going round.
                    if (size_t run = GlyphRun(text); run > 0) {
                        pc::WriteGlyphs(text.substr(0, run), attr);
                        text.remove_prefix(run);
                    }
                    continue;
                }
                Numbers numbers;
                size_t end = 2 + numbers.Read(text.substr(2));
                if (end < text.size()) {
                    inConsole([&] { RunCommand(a, numbers, static_cast<uint8_t>(text[end])); });
                    text.remove_prefix(end + 1);
                    continue;
                }
            }
            a.ansiState = kAfterEsc;
            text.remove_prefix(1);
        } else if (size_t run = GlyphRun(text); run > 0) {
            // The run holds no control, and the console keeps the bottom-right cell from
            // scrolling as WriteBottomRight does.
            pc::WriteGlyphs(text.substr(0, run), attr);
            text.remove_prefix(run);
        } else {
            inConsole([&] { AnsiPutChar(static_cast<uint8_t>(text[0])); });
            text.remove_prefix(1);
        }
    }
    pc::SetTextAttr(attr);
}

// What the record of a piece says, for a front end that describes the piece.
void Describe(const SauceRecord& record, bool iceColours) {
    pc::PieceFacts facts;
    facts.title = record.title;
    facts.author = record.author;
    facts.group = record.group;
    facts.date = record.date;
    facts.width = record.dataType == 1 ? record.width : 0;  // TInfo1 is the width of character art only
    facts.iceColours = iceColours;
    facts.comments = record.commentLines;
    pc::PieceDescribed(facts);
}

// What stays changed while a piece is on the screen, its prompt included, and goes back at
// any end of it: the rows that scroll off are kept, a SAUCE record that asks for iCE colours
// turns the blink off, and the platform is told which file is shown, with the record's title
// and author, and what the record says for a front end that describes the piece.
class PieceOnScreen {
public:
    explicit PieceOnScreen(std::string_view fileName) {
        std::optional<SauceRecord> sauce = ReadSauce(fileName);
        iceColours_ = sauce && WantsIceColours(*sauce);
        if (sauce) Describe(*sauce, iceColours_);
        if (iceColours_) pc::BiosSetBlink(false);
        pc::ShowingFile(fileName, sauce ? sauce->title : "", sauce ? sauce->author : "");
        StartKeepingRows();
    }
    ~PieceOnScreen() {
        pc::ShowingNothing();
        StopKeepingRows();
        if (iceColours_) pc::BiosSetBlink(true);
    }
    PieceOnScreen(const PieceOnScreen&) = delete;
    PieceOnScreen& operator=(const PieceOnScreen&) = delete;

private:
    bool iceColours_ = false;
};

}  // namespace

AnsiInterpreter& Ansi() { return interpreter; }

void AnsiPutChar(uint8_t ch) {
    if (interpreter.ansiState != kText) {
        char one = static_cast<char>(ch);
        TakeSequence(interpreter, std::string_view(&one, 1));
        return;
    }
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
    AnsiWrite(text.substr(0, kMaxText));
    pc::WriteLineEnd();
}

bool DisplayTextArt(std::string_view fileName, const std::function<void()>& whileShown) {
    pc::TextBackground(0);
    pc::ClearScreen();

    pc::TextFile file;
    if (pc::TryReset(file, fileName) != 0) {
        // The list was made earlier; the file may have gone or become unreadable since.
        // The screen is already clear and the cursor at the top left.
        pc::Write(kFileNotFound);
        ErrorTones();
        return false;
    }
    PieceOnScreen piece(fileName);
    uint8_t speed = Settings().DisplaySpeed;
    uint32_t pauseMs = speed < std::size(kLinePauseMs) ? kLinePauseMs[speed] : 0;
    // A line is read in pieces of at most kMaxText characters, with the pause after each. At
    // FAST there is no pause, and the interpreter leaves the same whatever the pieces (a
    // sequence or a run cut between two is taken up where it was cut), so a piece there is as
    // long as the buffer: a line of dense colour is not cut two or three times, mostly inside
    // a sequence, which then goes the general way.
    char bytes[kFastPiece];
    const size_t pieceLength = pauseMs > 0 ? kMaxText : kFastPiece;
    // A piece shorter than asked for stopped at the line's end, which then needs no test.
    while (!pc::Eof(file)) {
        while (!pc::Eoln(file)) {
            size_t length = pc::ReadPiece(file, bytes, pieceLength);
            AnsiWrite(std::string_view(bytes, length));
            if (pauseMs > 0) pc::Delay(pauseMs);
            if (length < pieceLength) break;
        }
        pc::SkipLine(file);
        pc::WriteLineEnd();
    }
    pc::Close(file);
    pc::WriteLineEnd();
    whileShown();
    return true;
}

void ShowTextArt(std::string_view fileName) { DisplayTextArt(fileName, PromptWithScrollBack); }

}  // namespace viewer
