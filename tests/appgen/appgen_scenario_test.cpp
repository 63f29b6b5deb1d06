// The whole generator through pcrun: a keyboard script, the screens at named points and the log.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

#include "appgen/console/crunched_screen.h"
#include "appgen/screens/crunched_screens.h"
#include "appgen/shell.h"
#include "platform/console.h"
#include "platform/frontends/headless/dumps.h"
#include "platform/machine/machine.h"
#include "tests/support/files.h"
#include "tests/support/pcrun.h"
#include "tests/support/scratch_directory.h"

namespace appgen {
namespace {

using test_support::Slurp;
using test_support::TimeOf;
using test_support::Lines;

// The text dump of a crunched screen as the generator shows it: drawn at 1,1 over a screen
// cleared in light grey on black.
std::vector<std::string> ScreenOf(const screens::Crunched& screen) {
    pc::machine::Machine& m = pc::machine::ResetMachine({});
    pc::SetTextAttr(0x07);
    pc::ClearScreen();
    DrawCrunchedAt(1, 1, screen);
    return Lines(pc::headless::TextDump(m));
}

// The bars of the menu from an attribute dump: for each of the five, 'r' raised, 's' sunk,
// '?' neither.
std::string Bars(const std::vector<std::string>& attr) {
    auto at = [&](int column, int row) {
        return std::stoi(attr.at(row - 1).substr((column - 1) * 2, 2), nullptr, 16);
    };
    std::string out;
    for (int n = 1; n <= 5; ++n) {
        int r = 3 * n;
        int light = 0, dark = 0, cells = 0;
        auto edge = [&](int column, int row, bool lightWhenRaised) {
            int a = at(column, row);
            ++cells;
            if (a == (lightWhenRaised ? 0x7F : 0x70)) ++light;
            if (a == (lightWhenRaised ? 0x70 : 0x7F)) ++dark;
        };
        edge(6, r + 4, true);
        edge(6, r + 3, true);
        for (int c = 6; c <= 25; ++c) edge(c, r + 2, true);
        edge(26, r + 2, false);
        edge(26, r + 3, false);
        for (int c = 26; c >= 7; --c) edge(c, r + 4, false);
        out += light == cells ? 'r' : dark == cells ? 's' : '?';
    }
    return out;
}

class Generator : public test_support::PcrunScenario {
protected:
    Generator() : PcrunScenario("appgen") {}
};

// Every fade is 85 writes of the whole palette; the start-up blacks it out with one more. The
// fades begin at these writes: the title's in at 1, its out at 86, the menu's in at 171, the
// out before the goodbye at 256, the goodbye's in at 341 and out at 426, the restored
// screen's in at 511; 596 in all.
constexpr size_t kFadeWrites = 85;
constexpr size_t kTitleFadeOut = 86, kMenuFadeIn = 171, kGoodbyeFadeOut = 256, kLastFadeOut = 426,
                 kAllWrites = 596;

TEST_F(Generator, TitleWaitsForItsKeyAndTheMenuNeverSeesIt) {
    // Without a key the title stays 1500 ms; a key ends the wait at once. The key is 'a': had
    // the menu seen it, the ANSI artist's page would have taken the Esc and the run would not
    // have ended by itself.
    struct Case {
        const char* script;
        long minMs, maxMs;
    };
    // The gap between the fades also holds the wait for the retrace of the next one's first write.
    const Case cases[] = {{"", 1500, 1515}, {"a Esc", 0, 15}};
    for (const Case& c : cases) {
        int status = Run(c.script);
        std::vector<long> dac = TimesOf("dac", "256 0");
        ASSERT_GE(dac.size(), kMenuFadeIn) << c.script;
        long waited = dac[kTitleFadeOut] - dac[kTitleFadeOut - 1];
        EXPECT_GE(waited, c.minMs) << c.script;
        EXPECT_LE(waited, c.maxMs) << c.script;
        if (*c.script) {
            EXPECT_EQ(status, 0);
            EXPECT_EQ(dac.size(), kAllWrites);
        }
    }
}

TEST_F(Generator, KeysTypedDuringTheMenuFadeInAreDroppedAndDuringTheSweepKept) {
    // The title key, then a hot letter a while later: inside the menu's fade-in it is dropped
    // and Esc ends the run; during the sweep it starts its application, whose page then takes
    // the Enter (Esc and y then leave its General Info).
    struct Case {
        long afterMs;
        bool dropped;
        const char* rest;
    };
    const Case cases[] = {{1800, true, "v snap:next Esc"}, {2900, false, "v snap:next Enter Esc y Esc"}};
    for (const Case& c : cases) {
        int status = Run("Space +" + std::to_string(c.afterMs) + " " + c.rest);
        std::vector<long> dac = TimesOf("dac", "256 0");
        ASSERT_GE(dac.size(), kGoodbyeFadeOut) << c.afterMs;
        long typedAt = dac[kTitleFadeOut - 1] + c.afterMs;  // the title key came right after its fade
        long fadeInEnd = dac[kMenuFadeIn + kFadeWrites - 1];
        if (c.dropped) {
            ASSERT_GT(typedAt, dac[kMenuFadeIn]) << "the key falls inside the menu's fade-in";
            ASSERT_LT(typedAt, fadeInEnd);
            EXPECT_EQ(Snap("next"), ScreenOf(screens::kMenu));
        } else {
            ASSERT_GT(typedAt, fadeInEnd + 20) << "the key falls inside the sweep";
            ASSERT_LT(typedAt, fadeInEnd + 700);
            EXPECT_EQ(Snap("next"), ScreenOf(screens::kIntroPages[1]));
        }
        EXPECT_EQ(status, 0) << c.afterMs;
        EXPECT_EQ(dac.size(), kAllWrites) << c.afterMs;
    }
}

TEST_F(Generator, ArrowsMoveTheBarWithWrapAround) {
    // The keys come after the sweep, which leaves bar 1 pressed; the snap is taken when the
    // loop next finds the keyboard empty, so it sees every key handled.
    struct Case {
        const char* keys;
        const char* bars;
    };
    const Case cases[] = {
        // Other extended keys leave the bar alone, also those whose scan code is the
        // character of Esc, Enter or a hot letter.
        {"Left Right F1 Home scan:27 scan:13 scan:65 scan:100", "srrrr"},
        {"Up", "rrrrs"},
        {"Down", "rsrrr"},
        {"Up Up", "rrrsr"},
        {"Down Down Down Down", "rrrrs"},
        {"Down Down Down Down Down", "srrrr"},
        {"Up Down", "srrrr"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Run(std::string("Space ") + c.keys + " snap:bars Esc"), 0) << c.keys;
        EXPECT_EQ(Bars(SnapAttr("bars")), c.bars) << c.keys;
    }
}

TEST_F(Generator, HotLettersAndEnterStartTheirItemAndLeaveTheBar) {
    // The bar on item 2; then every letter in both cases, each page dismissed with a key and
    // General Info left with Esc and y.
    // 'H', a digit and Tab are no item's and do nothing.
    const char* letters[] = {"a", "A", "v", "V", "p", "P", "c", "C", "d", "D", "Enter"};
    const int items[] = {1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 2};
    std::string script = "Space Down H 7 Tab snap:ignored";
    for (int i = 0; i < 11; ++i) script += std::string(" ") + letters[i] + " snap:page" + std::to_string(i) + " x Esc y";
    script += " snap:after Esc";
    ASSERT_EQ(Run(script), 0);
    EXPECT_EQ(Bars(SnapAttr("ignored")), "rsrrr");
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(Snap("page" + std::to_string(i)), ScreenOf(screens::kIntroPages[items[i] - 1])) << letters[i];
    EXPECT_EQ(Bars(SnapAttr("after")), "rsrrr") << "the bar is back on the item it was on";
    // The menu is drawn afresh after a page, its hot letters recoloured.
    std::vector<std::string> attr = SnapAttr("after");
    const int hot[5][2] = {{11, 6}, {12, 9}, {11, 12}, {13, 15}, {8, 18}};
    for (const auto& h : hot) EXPECT_EQ(attr[h[1] - 1].substr((h[0] - 1) * 2, 2), "7E") << h[0] << "," << h[1];
}

// A key given after a wait is typed at once, also inside a test for a key that has just
// answered no; the snap after it still waits until the generator has read and handled it.
TEST_F(Generator, ASnapAfterAWaitSeesTheKeyBeforeItHandled) {
    ASSERT_EQ(Run("+12000 Esc snap:bye", "--no-adlib"), 0);
    EXPECT_EQ(Snap("bye"), ScreenOf(screens::kGoodbye));
    ASSERT_EQ(Run("+7000 Down snap:bars Esc", "--no-adlib"), 0);
    EXPECT_EQ(Bars(SnapAttr("bars")), "rsrrr");

    // The first answer of General Info, typed a letter at a time: the snaps see it grow.
    EXPECT_EQ(Run("+6500 p Space +100 a snap:s1 +100 b snap:s2 c snap:s3", "--no-adlib"), 124);
    const std::pair<const char*, const char*> answers[] = {{"s1", "a"}, {"s2", "ab"}, {"s3", "abc"}};
    for (const auto& [snap, answer] : answers) {
        std::vector<std::string> rows = Snap(snap);
        ASSERT_EQ(rows.size(), 25u);
        const std::string& row = rows[15];
        size_t from = row.find("\u25A0 ");  // the answer line's mark
        ASSERT_NE(from, std::string::npos) << row;
        from += std::strlen("\u25A0 ");
        size_t to = row.find_first_not_of("abc", from);
        EXPECT_EQ(row.substr(from, to - from), answer) << snap << ": " << row;
    }
}

// The part of a recorded sound between fromMs and toMs where it is at least `share` of its
// loudest there, in ms: the first and the last 1 ms window whose peak reaches that.
struct Span {
    double startMs = -1, endMs = -1;
};
Span LoudSpan(const std::string& wav, long fromMs, long toMs, double share) {
    if (wav.size() < 44) return {};
    uint32_t rate = 0;
    std::memcpy(&rate, wav.data() + 24, 4);
    std::vector<int16_t> samples((wav.size() - 44) / 2);
    std::memcpy(samples.data(), wav.data() + 44, samples.size() * 2);
    size_t window = rate / 1000;
    std::vector<int> peaks;
    const size_t from = static_cast<size_t>(std::max(0L, fromMs)) * window;
    const size_t to = static_cast<size_t>(std::max(0L, toMs)) * window;
    for (size_t at = from; at + window <= samples.size() && at < to; at += window) {
        int peak = 0;
        for (size_t i = at; i < at + window; ++i) peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
        peaks.push_back(peak);
    }
    int loudest = peaks.empty() ? 0 : *std::max_element(peaks.begin(), peaks.end());
    Span span;
    for (size_t k = 0; k < peaks.size(); ++k) {
        if (loudest == 0 || peaks[k] < loudest * share) continue;
        if (span.startMs < 0) span.startMs = static_cast<double>(fromMs + k);
        span.endMs = static_cast<double>(fromMs + k + 1);
    }
    return span;
}

TEST_F(Generator, EnterBeepsTwoMillisecondsOnTheSpeakerAndTwoTicksOnTheFmCard) {
    // The page stays long enough for the tone to end before the Esc.
    const std::string script = "Space Enter +1500 x Esc y Esc", wav = " --wav '" + out + "/sound.wav'";
    // The speaker: on at 100 Hz, off 2 ms later, before the page is drawn; the sound is that
    // one pulse.
    ASSERT_EQ(Run(script, "--no-adlib" + wav), 0);
    std::vector<long> on = TimesOf("speaker", "on 100"), off = TimesOf("speaker", "off");
    ASSERT_EQ(on.size(), 1u);
    auto offAfter = std::find_if(off.begin(), off.end(), [&](long t) { return t >= on[0]; });
    ASSERT_NE(offAfter, off.end());
    EXPECT_EQ(*offAfter - on[0], 2);
    Span pulse = LoudSpan(Slurp(out + "/sound.wav"), on[0] - 20, on[0] + 100, 0.5);
    EXPECT_NEAR(pulse.startMs, on[0], 1.5);
    EXPECT_NEAR(pulse.endMs - pulse.startMs, 2, 1);

    // The FM card: channel 8 keyed on at 100 Hz (block 2, F-number 524) on the next tick, and
    // off two ticks later; the note is at full level for those two ticks, then releases (above
    // nine tenths for its first few milliseconds).
    ASSERT_EQ(Run(script, wav), 0);
    std::vector<std::string> lines = Details();
    long keyOn = -1, keyOff = -1;
    for (size_t i = 0; i < events.size(); ++i) {
        if (lines[i] == "opl A8 0C" && i + 1 < lines.size() && lines[i + 1] == "opl B8 2A" && keyOn < 0)
            keyOn = TimeOf(events[i]);
        else if (lines[i] == "opl B8 00" && keyOn >= 0 && keyOff < 0)
            keyOff = TimeOf(events[i]);
    }
    ASSERT_GE(keyOn, 0);
    ASSERT_GE(keyOff, 0);
    EXPECT_NEAR(keyOff - keyOn, 110, 1);
    EXPECT_TRUE(TimesOf("speaker", "on 100").empty()) << "with the card the speaker stays quiet";
    Span note = LoudSpan(Slurp(out + "/sound.wav"), keyOn - 20, keyOn + 400, 0.9);
    EXPECT_NEAR(note.startMs, keyOn, 2);
    EXPECT_NEAR(note.endMs - note.startMs, 114, 3);
}

TEST_F(Generator, EscClicksShowsTheGoodbyeAndLeavesTheCreditLine) {
    ASSERT_EQ(Run("Space Esc snap:goodbye", "--no-adlib"), 0);
    std::vector<long> dac = TimesOf("dac", "256 0");
    ASSERT_EQ(dac.size(), kAllWrites);
    // The click: 50 Hz for 2 ms, then the menu fades out.
    std::vector<long> click = TimesOf("speaker", "on 50");
    ASSERT_EQ(click.size(), 1u);
    EXPECT_LT(click[0], dac[kGoodbyeFadeOut]);
    EXPECT_GT(click[0], dac[kGoodbyeFadeOut - 1]);
    EXPECT_EQ(Snap("goodbye"), ScreenOf(screens::kGoodbye));
    long goodbyeWait = dac[kLastFadeOut] - dac[kLastFadeOut - 1];
    EXPECT_GE(goodbyeWait, 2000);
    EXPECT_LE(goodbyeWait, 2015);

    // The screen that was there at the start (blank here) is back with the line on row 1.
    const std::vector<std::string>& rows = screen;
    ASSERT_EQ(rows.size(), 25u);
    std::string credit = std::string(kCreditLine) + std::string(kCreditName);
    EXPECT_EQ(rows[0], credit + std::string(80 - credit.size(), ' '));
    for (size_t r = 1; r < 25; ++r) EXPECT_EQ(rows[r], std::string(80, ' ')) << "row " << r + 1;
    // The cursor is shown again, the last thing before the end.
    std::vector<std::string> lines = Details();
    auto exit = std::find(lines.begin(), lines.end(), "exit 0");
    ASSERT_NE(exit, lines.end());
    auto cursor = std::find_if(std::make_reverse_iterator(exit), lines.rend(),
                               [](const std::string& l) { return l.rfind("cursor ", 0) == 0; });
    ASSERT_NE(cursor, lines.rend());
    EXPECT_EQ(*cursor, "cursor 06 07");
}

}  // namespace
}  // namespace appgen
