/*
 * Decodes the stored screens and checks the cells they give: where each one draws, its frames and
 * colours, its words, and the cells that must stay free for text put there later. One table holds
 * the screens with their expected length, corner and area. The first two tests walk the whole
 * table, while the later ones take rows by number: 0 to 4 for the single screens, 5 to 9 for the
 * intro pages and 10 to 14 for the letters. A row added or moved in the table therefore shifts
 * what those tests look at. Each test decodes into screens of its own, so the tests can run in any
 * order.
 */
#include "appgen/screens/crunched_screens.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <string>

#include "tests/appgen_screens/screen_support.h"

namespace {

using appgen::screens::Crunched;
using appgen_screens_test::Decode;
using appgen_screens_test::Screen;

// The edges of the area are inclusive and count from 1, like the corner. The screen is held by
// reference, so the table reads the program's own data and not a copy.
struct Stored {
    const char* name;
    const Crunched& screen;
    int length;
    int column, row;  // where the program draws it
    bool overScreen;  // drawn over what the screen shows, not on a cleared screen
    int left, top, right, bottom;
};

// The lengths are written out here and not taken from the screens, so a changed stream shows up as
// a difference. Screens drawn over others start in the top left cell of their area, while the
// intro pages start at (1,1) and reach their area at (16,5) through the stream.
const Stored kStored[] = {
    {"title", appgen::screens::kTitle, 1292, 1, 1, false, 1, 1, 80, 24},
    {"menu", appgen::screens::kMenu, 1278, 1, 1, false, 1, 2, 80, 25},
    {"goodbye", appgen::screens::kGoodbye, 330, 1, 1, false, 1, 2, 80, 24},
    {"form", appgen::screens::kFormScreen, 953, 1, 1, false, 1, 1, 80, 25},
    {"dialog", appgen::screens::kDialogBox, 81, 3, 8, true, 3, 8, 76, 14},
    {"intro_ansi", appgen::screens::kIntroPages[0], 729, 1, 1, false, 16, 5, 68, 21},
    {"intro_vga", appgen::screens::kIntroPages[1], 729, 1, 1, false, 16, 5, 68, 21},
    {"intro_code", appgen::screens::kIntroPages[2], 681, 1, 1, false, 16, 5, 68, 21},
    {"intro_courier", appgen::screens::kIntroPages[3], 586, 1, 1, false, 16, 5, 68, 21},
    {"intro_dist", appgen::screens::kIntroPages[4], 717, 1, 1, false, 16, 5, 68, 21},
    {"thanks_ansi", appgen::screens::kThankYouLetters[0], 340, 4, 14, true, 4, 14, 77, 20},
    {"thanks_vga", appgen::screens::kThankYouLetters[1], 340, 4, 14, true, 4, 14, 77, 20},
    {"thanks_code", appgen::screens::kThankYouLetters[2], 338, 4, 14, true, 4, 14, 77, 20},
    {"thanks_courier", appgen::screens::kThankYouLetters[3], 295, 4, 14, true, 4, 14, 77, 20},
    {"thanks_dist", appgen::screens::kThankYouLetters[4], 300, 4, 14, true, 4, 14, 77, 20},
};

// The background is taken by value, so decoding changes a copy and one background can serve for
// many screens.
Screen Shown(const Crunched& c, int column, int row, Screen under = Screen::Cleared()) {
    Decode(c.bytes, c.length, column, row, under);
    return under;
}
// Starts from a cleared screen even for a box that the program draws over another screen, which is
// enough for reading its own cells.
Screen Shown(const Stored& s) { return Shown(s.screen, s.column, s.row); }

// In code page 437 these are the full block and the four half blocks; the range below holds the
// three shades.
bool Block(uint8_t ch) { return ch >= 0xDB && ch <= 0xDF; }
bool Shade(uint8_t ch) { return ch >= 0xB0 && ch <= 0xB2; }

// All four edges are inclusive. The test is a plain function pointer, so only lambdas without
// captures can be passed; one that captures the screen, such as ink in the menu test, cannot.
int Count(const Screen& s, int left, int top, int right, int bottom, bool (*test)(const Screen&, int, int)) {
    int n = 0;
    for (int row = top; row <= bottom; ++row)
        for (int column = left; column <= right; ++column) n += test(s, column, row);
    return n;
}

// The words of an area read as one text: each row's words, rows joined by a blank.
std::string Words(const Screen& s, int left, int top, int right, int bottom) {
    std::string out;
    for (int row = top; row <= bottom; ++row) {
        for (int column = left; column <= right; ++column) {
            char ch = static_cast<char>(s.Ch(column, row));
            // Frame and block characters become blanks. The cast matters because isprint is
            // undefined for negative values, which a char above 127 can have.
            if (!std::isprint(static_cast<unsigned char>(ch))) ch = ' ';
            // A blank is kept only after a word, so leading blanks vanish and several become one.
            if (ch != ' ' || (!out.empty() && out.back() != ' ')) out += ch;
        }
        // A phrase that wraps can thus be found as if it stood on one line: "two or" at the end of
        // a row and "more" on the next read as "two or more".
        if (!out.empty() && out.back() != ' ') out += ' ';
    }
    return out;
}

TEST(StoredScreens, HaveTheirLengthsAndTheStreamsShape) {
    for (const Stored& s : kStored) {
        SCOPED_TRACE(s.name);
        // Stops the test on a wrong length, since the checks below read the bytes up to that
        // length.
        ASSERT_EQ(s.screen.length, s.length);
        // Decoding starts with attribute 0, black on black, so a stream has to set white and black
        // itself before it draws.
        EXPECT_EQ(s.screen.bytes[0], 15);
        EXPECT_EQ(s.screen.bytes[1], 16);
        appgen_screens_test::StreamShape shape = appgen_screens_test::Shape(s.screen.bytes, s.screen.length);
        // The count is the same for the full screens and for the boxes of seven rows, whose later
        // new lines draw nothing.
        EXPECT_EQ(shape.newLines, 25);
        EXPECT_FALSE(shape.unusedCodes);
        EXPECT_FALSE(shape.cutRun);
    }
}

// Set APPGEN_SCREENS_PNG_DIR to have every screen written as a picture, the dialog box and the
// letters over the form screen as the program shows them.
TEST(StoredScreens, DrawOnlyTheirAreaAndAllOfIt) {
    const char* pngDir = std::getenv("APPGEN_SCREENS_PNG_DIR");
    // The two backgrounds differ in character and in attribute. A cell that the stream writes
    // comes out the same over both, and one that it leaves alone shows 0xB2 over the first and 'x'
    // over the second.
    const Screen one = Screen::Filled(0xB2, 0x5A), other = Screen::Filled('x', 0x07);
    for (const Stored& s : kStored) {
        SCOPED_TRACE(s.name);
        Screen a = Shown(s.screen, s.column, s.row, one), b = Shown(s.screen, s.column, s.row, other);
        const Screen cleared = Shown(s);
        int wrong = 0;
        for (int row = 1; row <= 25; ++row) {
            for (int column = 1; column <= 80; ++column) {
                bool inside = column >= s.left && column <= s.right && row >= s.top && row <= s.bottom;
                bool ok;
                // Inside a box both results must agree, colours included, so a gap in the box is
                // found; outside, each background must still be there. For a screen drawn after
                // clearing, a skipped cell and a written blank look alike, so only the cells
                // outside its area are tested.
                if (s.overScreen && inside) ok = a.Ch(column, row) == b.Ch(column, row) && a.Attr(column, row) == b.Attr(column, row);
                else if (s.overScreen) ok = a.Ch(column, row) == 0xB2 && b.Ch(column, row) == 'x';
                else ok = inside || cleared.Empty(column, row);
                if (!ok && ++wrong <= 3) ADD_FAILURE() << "cell (" << column << "," << row << ")";
            }
        }
        if (pngDir) {
            // A box gets the form screen under it. For the other screens the decoding below
            // repeats what is already there, which changes nothing.
            Screen shown = s.overScreen ? Shown(appgen::screens::kFormScreen, 1, 1) : cleared;
            Decode(s.screen.bytes, s.screen.length, s.column, s.row, shown);
            appgen_screens_test::WritePng(shown, pngDir, s.name);
        }
    }
}

TEST(StoredScreens, TitleHasTheLogoAndTheProgramsTitleOnRow24) {
    Screen s = Shown(kStored[0]);
    EXPECT_NE(s.Row(24).find("ZENTO Application Generator v2.1"), std::string::npos) << s.Row(24);
    // A lower bound out of 16 * 80 = 1280 cells asks for a large logo without fixing its shape.
    EXPECT_GT(Count(s, 1, 1, 80, 16, [](const Screen& x, int c, int r) { return Block(x.Ch(c, r)); }), 300);
}

TEST(StoredScreens, MenuHasTheFrameTheFiveButtonsAndThePicture) {
    Screen s = Shown(kStored[1]);
    // True for any character but the blank, so a bare patch of background colour does not count as
    // part of a frame.
    auto ink = [&](int c, int r) { return !s.Empty(c, r) && s.Ch(c, r) != ' '; };
    for (int c = 3; c <= 29; ++c) EXPECT_TRUE(ink(c, 3)) << "frame top, column " << c;
    for (int r = 3; r <= 21; ++r) EXPECT_TRUE(ink(3, r) && ink(29, r)) << "frame sides, row " << r;
    // The text starts at column 3, so a position found in it becomes a column by adding 3.
    std::string bottom = s.Text(3, 21, 27);
    size_t hint = bottom.find("[ ESC to Exit ]");
    EXPECT_NE(hint, std::string::npos) << bottom;
    for (int c = 3; c <= 29; ++c) {
        // The hint is 15 characters long and contains blanks, which are not ink, so its columns
        // are exempt. Found at position 6, it would cover columns 9 to 23.
        bool inHint = c >= 3 + int(hint) && c < 3 + int(hint) + 15;
        EXPECT_TRUE(inHint || ink(c, 21)) << "frame bottom, column " << c;
    }

    struct Button {
        const char* label;
        int labelColumn;
        int hotColumn;
    };
    // The labels are centred in the 21 columns from 6 to 26, an odd remainder going to the left:
    // 17 characters leave 4, so that label starts at 6 + 2 = 8, and 10 characters leave 11, which
    // gives 6 + 6 = 12.
    const Button buttons[] = {{"Ansi Artist", 11, 11}, {"Vga Artist", 12, 12}, {"Programming", 11, 11},
                              {"Courier", 13, 13}, {"Distribution Site", 8, 8}};
    for (int n = 1; n <= 5; ++n) {
        const Button& b = buttons[n - 1];
        SCOPED_TRACE(b.label);
        // Button n fills the rows 3n + 2 to 3n + 4, so the first is on rows 5 to 7 and the fifth
        // on 17 to 19. They follow each other without a gap, inside the frame that ends on row 21.
        int r = 3 * n;
        for (int row = r + 2; row <= r + 4; ++row)
            for (int c = 6; c <= 26; ++c) EXPECT_EQ(s.Bg(c, row), 7) << "(" << c << "," << row << ")";
        for (int c = 6; c <= 26; ++c) EXPECT_TRUE(ink(c, r + 2) && ink(c, r + 4)) << "edges, column " << c;
        EXPECT_TRUE(ink(6, r + 3) && ink(26, r + 3));
        EXPECT_EQ(s.Text(b.labelColumn, r + 3, int(std::string(b.label).size())), b.label);
        EXPECT_EQ(s.Ch(b.hotColumn, r + 3), b.label[0]);
        // Colour 7 on background 7 would hide a label whose characters are all correct.
        EXPECT_NE(s.Fg(b.labelColumn, r + 3), 7) << "the label shows on the grey";
    }
    EXPECT_GT(Count(s, 31, 2, 80, 25, [](const Screen& x, int c, int r) { return !x.Empty(c, r); }), 400);
}

TEST(StoredScreens, GoodbyeHasItsBoxBetweenShadedBars) {
    Screen s = Shown(kStored[2]);
    // The box need not have one colour, but none of its 150 cells may be left on black.
    for (int row = 12; row <= 14; ++row)
        for (int c = 16; c <= 65; ++c) EXPECT_NE(s.Bg(c, row), 0) << "(" << c << "," << row << ")";
    std::string box = Words(s, 16, 12, 65, 14);
    EXPECT_NE(box.find("ZENTO Application Generator v2.1"), std::string::npos) << box;
    // The title has 32 characters, so more than 50 means that the box holds further text.
    EXPECT_GT(box.size(), 50u) << "the credits line: " << box;
    auto shade = [](const Screen& x, int c, int r) { return Shade(x.Ch(c, r)); };
    EXPECT_GT(Count(s, 1, 2, 80, 11, shade), 20);
    EXPECT_GT(Count(s, 1, 15, 80, 24, shade), 20);
}

TEST(StoredScreens, FormScreenLeavesTheEditorsCellsFree) {
    Screen s = Shown(kStored[3]);
    EXPECT_EQ(s.Text(25, 3, 12), "Application:");
    // The brackets fix the number cells: the text starts at column 31, which puts the two gaps at
    // columns 41 and 42 and at 49 and 50.
    EXPECT_EQ(s.Text(31, 5, 21), "Question [  ] of [  ]");
    for (int c : {41, 42, 49, 50}) EXPECT_TRUE(s.Empty(c, 5)) << "number cell " << c;
    // The label ends at column 36, so the field starts right after it. Empty also requires a black
    // background, so a coloured blank would fail here.
    for (int c = 37; c <= 59; ++c) EXPECT_TRUE(s.Empty(c, 3)) << "title field, column " << c;
    EXPECT_GT(Words(s, 1, 10, 80, 10).size(), 20u) << "the slogan";

    auto ink = [&](int c, int r) { return !s.Empty(c, r) && s.Ch(c, r) != ' '; };
    EXPECT_TRUE(ink(3, 12) && ink(79, 12)) << "answer frame corners";
    // 0xC4 is the horizontal line of code page 437. Asking for more than 55 of the 77 columns
    // leaves room for ornaments in the frame.
    EXPECT_GT(Count(s, 3, 12, 79, 12, [](const Screen& x, int c, int r) { return x.Ch(c, r) == 0xC4; }), 55)
        << "answer frame top";
    for (int r = 13; r <= 18; ++r) EXPECT_TRUE(ink(3, r) && ink(79, r)) << "answer frame sides, row " << r;
    // Rows 14 and 15 are not in the list, so this loop makes no demand on what they hold.
    for (int r : {13, 16, 17, 18, 19, 20, 21}) {
        for (int c = 4; c <= 78; ++c) {
            // These two cells on row 16 are the only ones in the listed rows that may hold
            // anything: a small square in dark red on black.
            bool marker = r == 16 && (c == 4 || c == 77);
            if (marker) {
                EXPECT_EQ(s.Ch(c, r), 254);
                EXPECT_EQ(s.Attr(c, r), 0x04);
            } else {
                EXPECT_TRUE(s.Empty(c, r)) << "(" << c << "," << r << ")";
            }
        }
    }

    // A blank passes here if its background is coloured, since only blanks on black count as
    // empty.
    for (int r = 23; r <= 25; ++r)
        for (int c = 1; c <= 80; ++c) EXPECT_FALSE(s.Empty(c, r)) << "footer bar (" << c << "," << r << ")";
    for (int c = 5; c <= 74; ++c) EXPECT_EQ(s.Bg(c, 24), 7) << "key legend, column " << c;
    const std::string legend = s.Text(5, 24, 70);
    // The literals are split after \xF9 because a hex escape takes in all the hex digits that
    // follow, and the E of "Exit" is one.
    size_t esc = legend.find("Esc\xF9" "Exit"), enter = legend.find("Enter\xF9" "Next Question");
    EXPECT_NE(esc, std::string::npos) << legend;
    EXPECT_NE(enter, std::string::npos) << legend;
    EXPECT_LT(esc, enter);
}

TEST(StoredScreens, DialogBoxIsGreyWithItsShadedEdges) {
    Screen s = Shown(kStored[4]);
    for (int r = 8; r <= 14; ++r)
        for (int c = 3; c <= 76; ++c) EXPECT_EQ(s.Bg(c, r), 7) << "(" << c << "," << r << ")";
    // The corner columns 3 and 76 are left out, as the light and dark edges meet there and either
    // colour would do.
    for (int c = 4; c <= 75; ++c) {
        EXPECT_EQ(s.Fg(c, 8), 15) << "white top edge, column " << c;
        EXPECT_EQ(s.Fg(c, 14), 8) << "dark grey bottom edge, column " << c;
        EXPECT_EQ(s.Ch(c, 11), ' ') << "message row, column " << c;
    }
    // The sides are dark on the left and light on the right. They must also hold a character,
    // because the foreground of a blank is not visible.
    for (int r = 9; r <= 13; ++r) {
        EXPECT_EQ(s.Fg(3, r), 8) << "dark grey left edge, row " << r;
        EXPECT_EQ(s.Fg(76, r), 15) << "white right edge, row " << r;
        EXPECT_NE(s.Ch(3, r), ' ');
        EXPECT_NE(s.Ch(76, r), ' ');
    }
}

TEST(StoredScreens, IntroPagesTellEachKindWhatItAsks) {
    struct Page {
        const char* kind;
        std::vector<const char*> phrases;
    };
    const Page pages[] = {
        {"ANSI artist", {"at least two quality ANSi screens a month", "spread the word", "talent, inventiveness and ideas"}},
        {"VGA artist", {"at least two quality VGA pictures a month", "spread the word", "talent, inventiveness and ideas"}},
        {"programmer", {"VGA and ANSI graphics, the sound files and the utilities", "own ideas", "criticism"}},
        {"courier", {"at least five boards of our distribution-site list", "your own area", "Abuse of a courier account"}},
        {"distribution site", {"separate directory for the monthly packs", "courier account", "support network",
                               "contact"}},
    };
    // The pages are listed in the same order as rows 5 to 9 of the table, which is what ties each
    // list of phrases to its screen.
    for (int i = 0; i < 5; ++i) {
        const Stored& stored = kStored[5 + i];
        SCOPED_TRACE(stored.name);
        Screen s = Shown(stored);
        // The page is grey throughout, except that row 6 may also have background 1, blue.
        for (int r = 5; r <= 21; ++r)
            for (int c = 16; c <= 68; ++c) ASSERT_EQ(s.Bg(c, r) == 7 || (r == 6 && s.Bg(c, r) == 1), true) << c << "," << r;
        // Reads one cell in from each edge of the area, which keeps the border out of the text.
        std::string words = Words(s, 17, 6, 67, 20);
        EXPECT_NE(words.find(std::string(pages[i].kind) + " application"), std::string::npos) << words;
        EXPECT_NE(words.find("Thank you for applying to ZENTO!"), std::string::npos) << words;
        EXPECT_NE(words.find("the ZENTO senior staff"), std::string::npos) << words;
        for (const char* p : pages[i].phrases) EXPECT_NE(words.find(p), std::string::npos) << p << " in: " << words;
        // Only letters are held to black on grey; blanks, digits and signs in these rows may have
        // other colours.
        for (int r = 8; r <= 17; ++r)
            for (int c = 17; c <= 67; ++c)
                EXPECT_TRUE(!std::isalpha(s.Ch(c, r)) || s.Attr(c, r) == 0x70) << "black on grey (" << c << "," << r << ")";
    }
}

TEST(StoredScreens, ThankYouLettersNameTheFileTheBoardAndTheAnswerTime) {
    struct Letter {
        const char* prefix;
        const char* sendWith;  // nullptr: the file alone
    };
    const Letter letters[] = {{"ANSIAPP.", "two or more examples of your art work"},
                              {"VGAAPP.", "two or more examples of your art work"},
                              {"CODEAPP.", "two or more examples of source code"},
                              {"COURAPP.", nullptr},
                              {"DISTAPP.", nullptr}};
    for (int i = 0; i < 5; ++i) {
        const Stored& stored = kStored[10 + i];
        SCOPED_TRACE(stored.name);
        Screen s = Shown(stored);
        const std::string name = std::string(letters[i].prefix) + "xxx";
        // The name is set flush right and ends in column 74: "ANSIAPP.xxx" has 11 characters and
        // starts at 75 - 11 = 64, "VGAAPP.xxx" has 10 and starts at 65.
        const int start = 75 - int(name.size());
        EXPECT_EQ(s.Text(start, 15, int(name.size())), name);
        EXPECT_EQ(s.Ch(start - 1, 15), ' ');
        // Column 64 is where the longest of the names starts, so the grey is checked under the
        // whole space for any of them.
        for (int c = 64; c <= 77; ++c) EXPECT_EQ(s.Bg(c, 15), 7) << "under the file name, column " << c;
        EXPECT_EQ(s.Text(75, 15, 2), "  ");
        // Columns 5 to 63, which stops just before the place of the file name.
        EXPECT_NE(s.Text(5, 15, 59).find("upload"), std::string::npos) << s.Text(5, 15, 59);

        const std::string row16 = s.Text(4, 16, 74);
        EXPECT_NE(row16.find("headquarters"), std::string::npos) << row16;
        if (letters[i].sendWith) {
            EXPECT_NE(row16.find(letters[i].sendWith), std::string::npos) << row16;
        } else {
            // A letter that asks for the file alone must not mention examples, which a text copied
            // from one of the other letters would do.
            EXPECT_EQ(row16.find("examples"), std::string::npos) << row16;
        }

        const std::string row18 = s.Text(4, 18, 74);
        size_t phone = row18.find("555-");
        // The position is used for arithmetic below, so the test has to stop here when nothing was
        // found.
        ASSERT_NE(phone, std::string::npos) << row18;
        ASSERT_GE(phone, 4u) << row18;  // an area code before it: 212-555-01xx
        for (size_t k : {4u, 5u, 6u, 7u}) EXPECT_TRUE(std::isdigit(row18[phone + k])) << row18;
        EXPECT_EQ(row18.substr(phone + 4, 2), "01") << "a number kept for fiction: " << row18;
        EXPECT_NE(row18.find("28.8k"), std::string::npos) << "modem speed: " << row18;
        EXPECT_NE(s.Text(4, 19, 74).find("(We will contact you of our decision within 48 hours)"), std::string::npos)
            << s.Text(4, 19, 74);
    }
}

}  // namespace
