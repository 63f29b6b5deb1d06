// What a terminal can do, as its terminfo entry says: the types a user meets, from the system's
// database, and an entry of the test's own whose colour strings are not ANSI's.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "platform/frontends/terminal/terminal_caps.h"
#include "tests/frontends/e2e_support.h"
#include "tests/support/scratch_directory.h"

namespace pc::frontends {
namespace {

const char* Name(ColourDepth d) {
    switch (d) {
        case ColourDepth::Direct: return "24-bit";
        case ColourDepth::Palette256: return "256";
        case ColourDepth::Basic16: return "16";
        case ColourDepth::Attributes: return "attributes";
    }
    return "?";
}

TEST(TerminalCaps, EachTypeGetsWhatItsEntrySays) {
    struct Case {
        const char* term;
        const char* colorterm;
        bool placesCursor;
        ColourDepth depth;
        bool secondScreen, hidesCursor;
    };
    const Case cases[] = {
        {"dumb", nullptr, false, ColourDepth::Attributes, false, false},
        {"vt100", nullptr, true, ColourDepth::Attributes, false, false},
        {"vt100", "truecolor", true, ColourDepth::Attributes, false, false},  // no colours to make deeper
        {"vt220", nullptr, true, ColourDepth::Attributes, false, true},
        {"xterm", nullptr, true, ColourDepth::Basic16, true, true},  // 8, and it takes the bright codes
        {"xterm-256color", nullptr, true, ColourDepth::Palette256, true, true},
        {"xterm-256color", "truecolor", true, ColourDepth::Direct, true, true},
        {"screen-256color", nullptr, true, ColourDepth::Palette256, true, true},
        {"rxvt-unicode-256color", nullptr, true, ColourDepth::Palette256, true, true},
        {"linux", nullptr, true, ColourDepth::Basic16, false, true},
        {"no-such-terminal", nullptr, true, ColourDepth::Basic16, true, true},  // the safe set
        {"no-such-terminal", "24bit", true, ColourDepth::Direct, true, true},
        {"", nullptr, true, ColourDepth::Basic16, true, true},
        {nullptr, nullptr, true, ColourDepth::Basic16, true, true},
        {"../l/linux", nullptr, true, ColourDepth::Basic16, true, true},  // a path is no type
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.term ? c.term : "(no TERM)") + " COLORTERM=" + (c.colorterm ? c.colorterm : ""));
        TerminalCaps caps = CapsFor(c.term, c.colorterm);
        EXPECT_EQ(caps.placesCursor, c.placesCursor);
        if (!c.placesCursor) continue;
        EXPECT_STREQ(Name(caps.depth), Name(c.depth));
        EXPECT_EQ(!caps.enterScreen.empty(), c.secondScreen);
        EXPECT_EQ(!caps.hideCursor.empty(), c.hidesCursor);
        EXPECT_EQ(caps.enterScreen.empty(), caps.leaveScreen.empty());
        EXPECT_EQ(caps.plain.find("$<"), std::string::npos) << "no delay is sent";
        std::string move;
        AppendMove(caps, move, 4, 9);
        EXPECT_EQ(move, "\x1b[5;10H");
    }
}

TEST(TerminalCaps, TheTitleGoesWhereTheEntryOrTheFamilySays) {
    struct Case {
        const char* term;
        std::string start, end, push, pop;
    };
    const Case cases[] = {
        {"tmux-256color", "\x1b]0;", "\x07", "\x1b[22;0t", "\x1b[23;0t"},  // its status line, and a stack
        {"xterm-256color", "\x1b]2;", "\x07", "", ""},  // its second screen keeps the title itself
        {"screen-256color", "\x1b]2;", "\x07", "", ""},  // no stack to give the old title back
        {"rxvt-unicode-256color", "\x1b]2;", "\x07", "", "\x1b]2;\x07"},  // its status line, ended
        {"xterm-no-such-entry", "\x1b]2;", "\x07", "\x1b[22;0t", "\x1b[23;0t"},  // the family alone
        {"linux", "", "", "", ""},
        {"vt100", "", "", "", ""},
        {"no-such-terminal", "", "", "", ""},
        {"xtermish", "", "", "", ""},  // a family is a whole word of the name
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.term);
        TerminalCaps caps = CapsFor(c.term, nullptr);
        EXPECT_EQ(caps.titleStart, c.start);
        EXPECT_EQ(caps.titleEnd, c.end);
        EXPECT_EQ(caps.titlePush, c.push);
        EXPECT_EQ(caps.titlePop, c.pop);
    }
}

TEST(TerminalCaps, ATerminalOfItsOwnCodesGetsThemOrNoColours) {
    // The VT52 places its cursor with ESC Y and two characters.
    TerminalCaps vt52 = CapsFor("vt52", nullptr);
    ASSERT_TRUE(vt52.placesCursor);
    std::string move;
    AppendMove(vt52, move, 4, 9);
    EXPECT_EQ(move, "\x1bY$)");
    EXPECT_EQ(vt52.clear, "\x1bH\x1bJ");

    // Colours in codes of its own are not sent ANSI's: the screen comes in attributes.
    ScratchDirectory dir;
    e2e::WriteFile(dir.Path() + "/fig.src",
                   "fig-own|colours in codes of its own,\n"
                   "\tcolors#8, cup=\\E[%i%p1%d;%p2%dH, clear=\\E[H\\E[2J, sgr0=\\E[m, bold=\\E[1m, rev=\\E[7m,\n"
                   "\tsetaf=\\E[=%p1%dF, setab=\\E[=%p1%dG,\n");
    ASSERT_EQ(e2e::Shell("tic -o " + e2e::ShellQuoted(dir.Path()) + " " + e2e::ShellQuoted(dir.Path() + "/fig.src")), 0);
    setenv("TERMINFO", dir.Path().c_str(), 1);
    TerminalCaps own = CapsFor("fig-own", "truecolor");
    unsetenv("TERMINFO");
    EXPECT_TRUE(own.placesCursor);
    EXPECT_STREQ(Name(own.depth), Name(ColourDepth::Attributes));
    EXPECT_EQ(own.reverse, "\x1b[7m");
    EXPECT_TRUE(own.enterScreen.empty());
}

}  // namespace
}  // namespace pc::frontends
