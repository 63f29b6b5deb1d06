/*
 * Writes text whose colours are set by two-byte codes inside it, and animates a key prompt built
 * from such text. WriteColour sends plain bytes to the console and hands code letters to
 * ApplyColourCode, which records the foreground in ColourState for code Z. PressKeyMarquee runs
 * MarqueeUntilKey, which steps through the frames with ShowMarqueeFrame; that one polls the
 * keyboard but leaves the key for PressKeyMarquee to read.
 */
#include "viewer/colour_text.h"
#include "viewer/viewer_state.h"

#include <array>

#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/timer.h"

namespace viewer {

namespace {

// Counts the escape bytes and code letters too, not just the characters shown.
constexpr size_t kMaxColourTextBytes = 150;
using pc::colour::kBlink;
using pc::colour::kLightGrey;
constexpr int kFrameWaitSteps = 50;
constexpr uint32_t kFrameWaitStepMs = 10;

// The foreground a code letter stands for, or -1 for a letter outside the table.
int CodeForeground(uint8_t code) {
    if (code >= '1' && code <= '7') return code - '0';
    // A to H are the bright colours 8 to 15: 'E' gives 4 + 8 = 12.
    if (code >= 'A' && code <= 'H') return code - 'A' + 8;
    switch (code) {
        case 'W': return 0;
        case 'X': return 15;
        case 'Y': return 0;
        case 'Z': return ColourState().LastColour;
        default: return -1;
    }
}

std::string Segment(char code, std::string_view text) {
    std::string s{kColourEscape, code};
    s += text;
    return s;
}

std::array<std::string, 3> BuildFrames() {
    // The same gap follows the left mark and the words, and the words take 23 cells in each frame;
    // a change of length would leave remains of the previous frame on the row.
    const std::string gap(19, ' ');
    // The side marks and the whitened letter walk from frame to frame; the rest stays.
    auto frame = [&](std::string_view mark, std::string words) {
        return Segment('A', "[ ") + Segment('5', "/") + Segment('F', "\xB4   ") +
               Segment('D', std::string(mark) + gap) + words +
               Segment('D', std::string(mark) + "    ") + Segment('5', "/") +
               Segment('F', "\xB4 ") + Segment('A', "]");
    };
    return {
        frame("\xF0", Segment('H', "P") + Segment('B', "ress ") + Segment('H', "A") +
                          Segment('B', "ny ") + Segment('H', "K") + Segment('B', "ey to ") +
                          Segment('H', "R") + Segment('B', "eturn" + gap)),
        frame("=", Segment('B', "pr") + Segment('H', "E") + Segment('B', "ss a") +
                       Segment('H', "N") + Segment('B', "y k") + Segment('H', "E") +
                       Segment('B', "y to re") + Segment('H', "T") +
                       Segment('B', "urn" + gap)),
        frame("-", Segment('B', "pres") + Segment('H', "S ") + Segment('B', "an") +
                       Segment('H', "Y ") + Segment('B', "ke") + Segment('H', "Y") +
                       Segment('B', " to retur") + Segment('H', "N" + gap)),
    };
}

}  // namespace

ColourTextState& ColourState() { return viewerState.colour; }

void ApplyColourCode(uint8_t code) {
    int foreground = CodeForeground(code);
    // Leaves before anything is touched, so an unknown letter also keeps LastColour.
    if (foreground < 0) return;
    if (code == 'W' || code == 'X') pc::TextBackground(kLightGrey);
    // Stored without the blink bit, so Z after Y brings back foreground 0 but not the blinking.
    ColourState().LastColour = static_cast<uint8_t>(foreground);
    if (code == 'Y') {
        pc::TextColor(static_cast<uint8_t>(foreground | kBlink));
        pc::TextBackground(kLightGrey);
    } else {
        pc::TextColor(static_cast<uint8_t>(foreground));
    }
}

void WriteColour(ColourText text) {
    text = text.substr(0, kMaxColourTextBytes);
    for (size_t i = 0; i < text.size(); ++i) {
        uint8_t ch = static_cast<uint8_t>(text[i]);
        if (ch == static_cast<uint8_t>(kColourEscape)) {
            // A lone escape byte at the end, or one whose letter the length limit cut off, is
            // dropped.
            if (i + 1 == text.size()) return;
            ApplyColourCode(static_cast<uint8_t>(text[++i]));
        } else {
            pc::WriteChar(ch);
        }
    }
}

const std::string& KeyPromptFrame(int frame) {
    static const std::array<std::string, 3> frames = BuildFrames();
    // The frames are built once, on the first call. A number outside 1 to 3 makes at() throw,
    // which is why ShowMarqueeFrame tests n first.
    return frames.at(static_cast<size_t>(frame - 1));
}

void ShowMarqueeFrame(uint8_t n) {
    pc::GotoXY(1, pc::kScreenRows);
    if (n >= 1 && n <= 3) WriteColour(KeyPromptFrame(n));
    // The wait is cut into 10 ms steps so that a key ends it almost at once.
    for (int i = 0; i < kFrameWaitSteps; ++i) {
        if (pc::KeyPressed()) break;
        pc::Delay(kFrameWaitStepMs);
    }
}

void MarqueeUntilKey() {
    // Steps 4 and 0 draw nothing, so frames 3 and 1 stay for two steps at the turns.
    uint8_t n = 1;
    bool rising = true;
    do {
        ShowMarqueeFrame(n);
        // The shown steps run 1, 2, 3, 4, 2, 1, 0, 2, 3 and so on: at 4, n drops to 3 here and to
        // 2 below; at 0 it climbs to 1 and then 2. So n never goes below 0, where a uint8_t would
        // wrap.
        if (n > 3) {
            --n;
            rising = false;
        } else if (n == 0) {
            ++n;
            rising = true;
        }
        if (rising)
            ++n;
        else
            --n;
    } while (!pc::KeyPressed());
}

void PressKeyMarquee() {
    MarqueeUntilKey();
    // An extended key arrives as 0 and a second byte; left unread, that byte would pass for the
    // next key.
    if (pc::ReadKey() == 0) pc::ReadKey();
}

}  // namespace viewer
