/*
 * Checks the colour codes embedded in text and the blinking key prompt by running the viewer on an
 * emulated text screen and reading back cells, attributes, cursor, key queue and clock. The tests
 * share one machine through the fixture, so a table case calls Fresh() before it plants its own
 * attribute, last colour or keys. Times are taken from the machine's own clock, which lets the
 * pace of the prompt be checked to within milliseconds.
 */
#include "viewer/colour_text.h"

#include <map>

#include "platform/console.h"
#include "platform/keyboard.h"
#include "tests/support/viewer_fixture.h"
#include "viewer/viewer_state.h"

namespace {

class Colour : public ViewerTest {
protected:
    void SetUp() override { Fresh(); }
    void Fresh() {
        StartViewer({});
        pc::ClearScreen();
    }
};

// The braces list two characters, so the result is a two-byte string: the escape, then the letter.
std::string Code(char letter) { return {viewer::kColourEscape, letter}; }

TEST_F(Colour, CodeTable) {
    struct Case {
        char code;
        // In an attribute the low four bits are the foreground, bits 4 to 6 the background and bit
        // 7 blink. So 'Z' with last colour 12 on 0xF0 gives (0xF0 & 0x70) | 12 = 0x7C.
        uint8_t lastBefore, before, after, lastAfter;
    };
    std::vector<Case> cases = {
        {'W', 3, 0x9E, 0x70, 0},
        {'X', 3, 0x9E, 0x7F, 15},
        {'Y', 3, 0x1E, 0xF0, 0},
        {'Z', 12, 0xF0, 0x7C, 12},  // the last colour again, without blink, background kept
        {'Z', 0, 0xF0, 0x70, 0},
        // Letters outside the table change nothing.
        {'0', 5, 0x1E, 0x1E, 5},
        {'8', 5, 0x1E, 0x1E, 5},
        {'I', 5, 0x1E, 0x1E, 5},
        {'a', 5, 0x1E, 0x1E, 5},
    };
    // Digits and A..H: the foreground only, blink off, background kept.
    for (uint8_t f = 1; f <= 7; ++f)
        cases.push_back({static_cast<char>('0' + f), 0, 0x9E, static_cast<uint8_t>(0x10 | f), f});
    // 'A' stands for 8 and 'H' for 15. Starting from 0x9E, 'E' (12) drops blink and keeps
    // background 1, giving 0x1C.
    for (uint8_t f = 8; f <= 15; ++f)
        cases.push_back({static_cast<char>('A' + f - 8), 0, 0x9E, static_cast<uint8_t>(0x10 | f), f});
    for (const Case& c : cases) {
        Fresh();
        // The last colour is set apart from the foreground in the attribute, so a 'Z' case shows
        // which of the two is restored.
        viewer::ColourState().LastColour = c.lastBefore;
        pc::SetTextAttr(c.before);
        viewer::ApplyColourCode(static_cast<uint8_t>(c.code));
        EXPECT_EQ(pc::TextAttr(), c.after) << c.code;
        EXPECT_EQ(viewer::ColourState().LastColour, c.lastAfter) << c.code;
    }
}

TEST_F(Colour, WriteColour) {
    struct Case {
        const char* name;
        std::string text;
        std::string shown;                    // start of row 1
        // Columns count from 1, and cells left out of the map are not checked.
        std::map<int, uint8_t> cellAttrs;     // column -> attribute
        uint8_t attr;                         // attribute afterwards
        int column;                           // cursor afterwards, row 1
    };
    const Case cases[] = {
        {"code X", Code('X') + "MEDiUM", "MEDiUM ", {{1, 0x7F}, {6, 0x7F}, {7, 0x07}}, 0x7F, 7},
        {"a code alone writes nothing", Code('X'), " ", {{1, 0x07}}, 0x7F, 1},
        {"an escape as the last byte stops", "ab\x03", "ab ", {}, 0x07, 3},
        {"Y then Z", Code('Y') + "\xDB" + Code('Z') + "\xDB", "\xDB\xDB", {{1, 0xF0}, {2, 0x70}}, 0x70, 3},
        {"3 after W", Code('W') + "w" + Code('3') + "c", "wc", {{1, 0x70}, {2, 0x73}}, 0x73, 3},
        {"empty text", "", " ", {}, 0x07, 1},
        // 50 codes take 100 bytes, so only 50 of the 100 letters after them fit in 150.
        {"cut after 150 bytes", [] {
             std::string s;
             for (int i = 0; i < 50; ++i) s += Code('E');
             return s + std::string(100, 'x');
         }(), std::string(50, 'x') + " ", {{50, 0x0C}}, 0x0C, 51},
        // The 150th byte is an escape whose letter was cut: it is the last byte.
        {"cut between escape and letter", std::string(149, 'y') + Code('E') + "z",
         std::string(80, 'y'), {{1, 0x07}}, 0x07, 70},
    };
    for (const Case& c : cases) {
        Fresh();
        viewer::WriteColour(c.text);
        // Where the expected text ends in a blank, that blank proves that nothing was written
        // after the visible letters.
        EXPECT_EQ(Row(1).substr(0, c.shown.size()), c.shown) << c.name;
        for (auto [column, attr] : c.cellAttrs) EXPECT_EQ(Attr(column, 1), attr) << c.name << " " << column;
        EXPECT_EQ(pc::TextAttr(), c.attr) << c.name;
        // The last case wraps: 149 letters fill the 80 columns of row 1 and 69 of row 2, which
        // leaves the cursor at column 70.
        EXPECT_EQ(pc::WhereX(), c.column) << c.name;
    }
}

TEST_F(Colour, WriteColourWrapsAndScrollsAtTheBottom) {
    pc::GotoXY(1, 1);
    pc::Write("top");
    // Two cells are left on the bottom row. 'a' and 'b' fill them, the screen then scrolls, so
    // both end up on row 24, 'c' starts row 25 and "top" leaves row 1.
    pc::GotoXY(79, 25);
    viewer::WriteColour(Code('X') + "abc");
    EXPECT_EQ(Char(79, 24), 'a');
    EXPECT_EQ(Char(80, 24), 'b');
    EXPECT_EQ(Char(1, 25), 'c');
    EXPECT_EQ(Char(1, 1), ' ');
}

TEST_F(Colour, KeyPromptFrames) {
    const std::string sides = "\xB4   ";
    const std::string gap(19, ' ');
    struct Case {
        uint8_t n;
        std::string row;
        std::string white;  // the letters in white among the words
    };
    const Case cases[] = {
        {1, "[ /" + sides + "\xF0" + gap + "Press Any Key to Return" + gap + "\xF0    /\xB4 ]", "PAKR"},
        {2, "[ /" + sides + "=" + gap + "prEss aNy kEy to reTurn" + gap + "=    /\xB4 ]", "ENET"},
        {3, "[ /" + sides + "-" + gap + "presS anY keY to returN" + gap + "-    /\xB4 ]", "SYYN"},
    };
    for (const Case& c : cases) {
        Fresh();
        pc::SetTextAttr(0x10);  // the frames change only the foreground
        pc::GotoXY(1, 24);
        // This text is a marker: one scroll would move it up to row 23.
        pc::Write("keep");
        pc::machine::PushKey(M(), ' ', 57);  // so the step does not wait
        viewer::ShowMarqueeFrame(c.n);
        // The frame must stop at column 78. Writing through column 80 of the bottom row would
        // scroll the screen.
        ASSERT_EQ(c.row.size(), 78u);
        EXPECT_EQ(Row(25).substr(0, 78), c.row) << int(c.n);
        std::string white;
        // Columns 28 to 50 hold the 23 characters of the words: 7 for the left side, 1 mark and 19
        // blanks come before them.
        for (int col = 28; col <= 50; ++col) {
            EXPECT_EQ(Attr(col, 25) >> 4, 1) << int(c.n) << " " << col;
            if (Char(col, 25) == ' ') continue;
            if ((Attr(col, 25) & 0x0F) == 15) {
                white += static_cast<char>(Char(col, 25));
            } else {
                EXPECT_EQ(Attr(col, 25), 0x19) << int(c.n) << " " << col;  // light blue
            }
        }
        EXPECT_EQ(white, c.white);
        EXPECT_EQ(Attr(1, 25), 0x18);
        EXPECT_EQ(Attr(3, 25), 0x15);
        EXPECT_EQ(Attr(4, 25), 0x1D);
        EXPECT_EQ(Attr(8, 25), 0x1B);
        EXPECT_EQ(Attr(78, 25), 0x18);
        EXPECT_EQ(pc::WhereX(), 79);
        EXPECT_EQ(pc::WhereY(), 25);
        EXPECT_EQ(Row(24).substr(0, 4), "keep");  // no scroll
        EXPECT_TRUE(pc::machine::KeyWaiting(M()));  // a frame step does not read the key
    }
}

TEST_F(Colour, StepsOutsideOneToThreeKeepTheFrameAndWaitHalfASecond) {
    viewer::ShowMarqueeFrame(2);
    const std::string shown = Row(25);
    // The clock is read after frame 2 has had its own wait, so only the three steps below are
    // measured.
    int64_t start = pc::machine::NowNs(M());
    for (uint8_t n : {0, 4, 200}) viewer::ShowMarqueeFrame(n);
    EXPECT_EQ(Row(25), shown);
    // Fifty 10 ms pauses and fifty empty polls a step.
    EXPECT_NEAR(static_cast<double>(pc::machine::NowNs(M()) - start) / 1e6, 3 * 500.0, 3.0);
}

// Tells the frame from the mark at column 8, which differs in each of the three. Any other
// character, such as a blank before the first frame, gives 0.
int ShownFrame(uint8_t sideMark) {
    switch (sideMark) {
        case 0xF0: return 1;
        case '=': return 2;
        case '-': return 3;
        default: return 0;
    }
}

TEST_F(Colour, MarqueeFrameOrderAndPace) {
    constexpr int64_t kMs = 1'000'000;
    const int64_t keyAtNs = 6600 * kMs;
    int64_t nextSampleNs = 0;
    std::vector<std::pair<int64_t, int>> changes;  // time, frame now shown
    // The machine asks here when to call wake next. Each sample books another one millisecond
    // later, so the screen is watched while the marquee call below is still running.
    M().hooks.nextWakeNs = [&] { return nextSampleNs; };
    M().hooks.wake = [&] {
        int64_t now = pc::machine::NowNs(M());
        int frame = ShownFrame(Char(8, 25));
        // Only a change is recorded, so a frame shown for two steps running gives one entry with
        // the time it first appeared.
        if (changes.empty() || changes.back().second != frame) changes.emplace_back(now, frame);
        // The window is as wide as the sampling step, so the key is pushed once and not again by
        // later samples.
        if (now >= keyAtNs && now < keyAtNs + kMs) pc::machine::PushKey(M(), 'k', 37);
        nextSampleNs = now + kMs;
    };
    viewer::PressKeyMarquee();
    int64_t endNs = pc::machine::NowNs(M());

    // Frames 1, 2, 3, 3, 2, 1, 1, 2, 3, 3, 2, 1, 1, 2 in half-second steps: a change every
    // step but at the turns, where a frame stays for two.
    const std::vector<std::pair<int, int>> expected = {
        {0, 1}, {500, 2}, {1000, 3}, {2000, 2}, {2500, 1}, {3500, 2}, {4000, 3}, {5000, 2}, {5500, 1}, {6500, 2},
    };
    ASSERT_EQ(changes.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(changes[i].second, expected[i].second) << i;
        // The tolerance covers the sampling step and the small cost of polling, which adds up over
        // the steps.
        EXPECT_NEAR(static_cast<double>(changes[i].first) / kMs, expected[i].first, 5.0) << i;
    }
    // The key arrives about 100 ms into the step that began at 6500. The prompt must end within
    // one 10 ms pause and not finish the half second.
    EXPECT_LE(endNs - keyAtNs, 11 * kMs);
    EXPECT_FALSE(pc::machine::KeyWaiting(M()));
}

TEST_F(Colour, PromptConsumesExactlyTheKeyThatEndedIt) {
    struct Case {
        const char* name;
        uint8_t character, scan;
    };
    const Case cases[] = {{"plain key", 'q', 16}, {"function key", 0, 59}, {"cursor key", 0, 72}};
    for (const Case& c : cases) {
        Fresh();
        pc::machine::PushKey(M(), c.character, c.scan);
        // This second key must survive. If the prompt took only half of a key with character 0,
        // the rest would be read before 'n'.
        pc::machine::PushKey(M(), 'n', 49);
        int64_t start = pc::machine::NowNs(M());
        viewer::PressKeyMarquee();
        EXPECT_EQ(pc::machine::NowNs(M()), start) << c.name;  // a waiting key ends it at once
        // Even with a key already waiting, the first frame is drawn before the prompt ends.
        EXPECT_EQ(ShownFrame(Char(8, 25)), 1) << c.name;
        ASSERT_TRUE(pc::KeyPressed()) << c.name;
        EXPECT_EQ(pc::ReadKey(), 'n') << c.name;
    }
}

}  // namespace
