/*
 * Plays a byte stream onto a grid of character and attribute pairs, as a text terminal would. A
 * single pass sends each byte to a control, an escape sequence or a glyph, all of which share one
 * cursor and one current colour. Rows and columns count from 1, and the row may rest one below the
 * screen until something is drawn there. The first failure stops the pass with a message, leaving
 * the cells drawn so far in place.
 */
#include "tools/screens/ansi_source.h"

#include <algorithm>
#include <vector>

namespace screens {

namespace {

constexpr uint8_t kEscape = 27, kEndOfDrawing = 26;
constexpr int kBelowScreen = kRows + 1;  // the row after a line end on the last row
constexpr int kMaxParameter = 9999;

// SGR colour numbers run black, red, green, yellow, blue, magenta, cyan, white; the text
// screen's run black, blue, green, cyan, red, magenta, brown, light grey.
constexpr uint8_t kSgrToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Holds references to the caller's cells and error text and a view of the source, so all three
// must outlive it. Each reader serves one run, as the cursor and colours are not reset at the
// start.
class Reader {
public:
    Reader(std::string_view source, Cells& cells, std::string& error)
        : source_(source), cells_(cells), error_(error) {}

    bool Run() {
        for (size_t i = 0; i < kCellBytes; i += 2) {
            cells_[i] = ' ';
            cells_[i + 1] = 0x07;
        }
        while (at_ < source_.size()) {
            uint8_t b = static_cast<uint8_t>(source_[at_]);
            // Reaching the end of the source without this byte is just as good an ending.
            if (b == kEndOfDrawing) return true;
            bool ok = true;
            if (b == kEscape) {
                ok = Sequence();
            } else {
                // The position moves past the byte before it is handled, so a line feed can record
                // the start of the next line and a failing glyph has to step back.
                ++at_;
                if (b == '\r') {
                    column_ = 1, pendingWrap_ = false;
                } else if (b == '\n') {
                    column_ = 1, pendingWrap_ = false;
                    // Stopping at row 26 lets the last row end with a line feed; only a glyph
                    // drawn there fails.
                    row_ = std::min(row_ + 1, kBelowScreen);
                    ++line_;
                    lineStart_ = at_;
                } else {
                    ok = Glyph(b);
                }
            }
            if (!ok) return false;
        }
        return true;
    }

private:
    bool Fail(const std::string& what) {
        // Lines count line feeds in the source, not rows on the screen, so the place can be found
        // in an editor. Bytes count from 1.
        error_ = "line " + std::to_string(line_) + ", byte " + std::to_string(at_ - lineStart_ + 1) +
                 ": " + what;
        return false;
    }

    uint8_t Attribute() const {
        // Blink is bit 7, the background bits 4 to 6 and the foreground bits 0 to 3. Bright yellow
        // on blue is 14 and 1, giving 0x1E, or 0x9E when blinking.
        return static_cast<uint8_t>((blink_ ? 0x80 : 0) | (background_ << 4) | foreground_);
    }

    bool Glyph(uint8_t ch) {
        // The wrap put off by a glyph in column 80 happens only now that another glyph needs the
        // room.
        if (pendingWrap_) {
            pendingWrap_ = false;
            column_ = 1;
            row_ = std::min(row_ + 1, kBelowScreen);
        }
        if (row_ > kRows) {
            --at_;
            return Fail("drawing below row 25");
        }
        // Row 1, column 80 is byte 158, and row 2, column 1 is byte 160.
        size_t cell = static_cast<size_t>(((row_ - 1) * kColumns + (column_ - 1)) * 2);
        cells_[cell] = ch;
        cells_[cell + 1] = Attribute();
        if (column_ == kColumns) pendingWrap_ = true;
        else ++column_;
        return true;
    }

    void Clear(int row, int fromColumn, int toColumn) {
        // The cursor may be on row 26 after a line feed, and clearing there would write past the
        // array.
        if (row > kRows) return;
        for (int c = fromColumn; c <= toColumn; ++c) {
            size_t cell = static_cast<size_t>(((row - 1) * kColumns + (c - 1)) * 2);
            cells_[cell] = ' ';
            // Blanks take the current colours, so clearing after a background change fills the
            // area with that background.
            cells_[cell + 1] = Attribute();
        }
    }

    // ESC [ parameters final. `at_` stays on the escape until the sequence is known to be
    // whole, so an error points at its start.
    bool Sequence() {
        size_t p = at_ + 1;
        if (p >= source_.size() || source_[p] != '[') return Fail("escape not followed by [");
        ++p;
        bool privateMode = p < source_.size() && source_[p] == '?';
        if (privateMode) ++p;
        std::vector<int> params;
        int value = -1;  // -1: this parameter has no digits yet
        for (; p < source_.size(); ++p) {
            char c = source_[p];
            if (c >= '0' && c <= '9') {
                // The cap keeps a long run of digits from overflowing the int, and is far beyond
                // any screen position.
                value = std::min((value < 0 ? 0 : value) * 10 + (c - '0'), kMaxParameter);
            } else if (c == ';') {
                params.push_back(value);
                value = -1;
            } else {
                break;
            }
        }
        if (p >= source_.size()) return Fail("unfinished escape sequence");
        // The last parameter has no semicolon after it, so it is added here. Even an empty list
        // yields one entry of -1, which is how a bare "ESC[m" comes to reset the colours.
        params.push_back(value);
        char final = source_[p];
        std::string text(source_.substr(at_ + 1, p - at_));
        if (final < 0x40 || final > 0x7E) return Fail("unsupported escape sequence ESC" + text);
        auto param = [&](size_t k, int absent) {
            // Empty parameters fall back to the command's own default: "[;5H" holds -1 and 5, so
            // it goes to row 1, column 5.
            return k < params.size() && params[k] >= 0 ? params[k] : absent;
        };
        bool ok = true;
        if (privateMode) {
            // Nothing is changed for these, but they must still be well formed to be skipped.
            ok = final == 'h' || final == 'l';
        } else {
            switch (final) {
            case 'm': ok = Colours(params); break;
            // From row 26 the cursor counts as being on row 25, so moving up one gives 24.
            case 'A': row_ = std::clamp(std::min(row_, kRows) - param(0, 1), 1, kRows); break;
            case 'B': row_ = std::clamp(row_ + param(0, 1), 1, kRows); break;
            case 'C': column_ = std::clamp(column_ + param(0, 1), 1, kColumns); break;
            case 'D': column_ = std::clamp(column_ - param(0, 1), 1, kColumns); break;
            case 'H':
            case 'f':
                row_ = std::clamp(param(0, 1), 1, kRows);
                column_ = std::clamp(param(1, 1), 1, kColumns);
                break;
            // Only the position is saved, not the colours. Restoring without an earlier save goes
            // to the top left corner.
            case 's': savedColumn_ = column_, savedRow_ = row_; break;
            case 'u': column_ = savedColumn_, row_ = savedRow_; break;
            case 'J':
                ok = param(0, 0) == 2;
                if (ok) {
                    for (int r = 1; r <= kRows; ++r) Clear(r, 1, kColumns);
                    // Clearing the screen also sends the cursor home, so drawing restarts at the
                    // top left.
                    column_ = 1, row_ = 1;
                }
                break;
            case 'K':
                switch (param(0, 0)) {
                // Both partial clears include the cell under the cursor, and the cursor itself
                // stays put.
                case 0: Clear(row_, column_, kColumns); break;
                case 1: Clear(row_, 1, column_); break;
                case 2: Clear(row_, 1, kColumns); break;
                default: ok = false;
                }
                break;
            default: ok = false;
            }
        }
        if (!ok) return Fail("unsupported escape sequence ESC" + text);
        // A wrap still waiting would throw the next glyph onto another row and undo a cursor move.
        // Every accepted sequence drops it, colour changes included.
        pendingWrap_ = false;
        at_ = p + 1;
        return true;
    }

    bool Colours(const std::vector<int>& params) {
        // Parameters apply from left to right onto the current state: "0;1;31" resets to 7,
        // brightens to 15, then keeps the bright bit with red, giving 12.
        for (int v : params) {
            // An empty parameter arrives as -1 and means the same as 0.
            if (v <= 0) {
                foreground_ = 7, background_ = 0, blink_ = false;
            } else if (v == 1) {
                foreground_ |= 8;
            } else if (v == 22) {
                foreground_ &= 7;
            } else if (v == 5) {
                blink_ = true;
            } else if (v == 25) {
                blink_ = false;
            } else if (v >= 30 && v <= 37) {
                // Bit 3 is kept so that brightness survives a change of colour, whichever came
                // first.
                foreground_ = static_cast<uint8_t>((foreground_ & 8) | kSgrToPc[v - 30]);
            } else if (v == 39) {
                foreground_ = static_cast<uint8_t>((foreground_ & 8) | 7);
            } else if (v >= 40 && v <= 47) {
                background_ = kSgrToPc[v - 40];
            } else if (v == 49) {
                background_ = 0;
            } else {
                return false;
            }
        }
        return true;
    }

    std::string_view source_;
    Cells& cells_;
    std::string& error_;
    size_t at_ = 0, lineStart_ = 0;
    int line_ = 1;
    int column_ = 1, row_ = 1;
    int savedColumn_ = 1, savedRow_ = 1;
    bool pendingWrap_ = false;
    uint8_t foreground_ = 7, background_ = 0;
    bool blink_ = false;
};

}  // namespace

bool ReadAnsiSource(std::string_view source, Cells& cells, std::string& error) {
    return Reader(source, cells, error).Run();
}

}  // namespace screens
