// The single save slot, the ten-deep screen stack, the menu bars, keys and the cursor shape.
#include "appgen/console/screen_stack.h"

#include "appgen/console/cursor_shape.h"
#include "appgen/console/keys.h"
#include "appgen/console/menu_bars.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/timer.h"
#include "platform/video.h"
#include "tests/appgen_console/console_fixture.h"

namespace {

using ScreenServices = ConsoleTest;

// Marks the screen so that each of several screens can be told apart.
void Mark(int n) {
    // The number shows in the text and also in the cursor position: screen 3 leaves the cursor at
    // column 4, row 5. A restored screen can thus be checked for both its cells and its cursor.
    pc::GotoXY(1, 1);
    pc::Write("screen " + std::to_string(n));
    pc::GotoXY(n + 1, n + 2);
}

TEST_F(ScreenServices, RestoreScreenPutsTheCursorOneRowAboveTheSavedRow) {
    appgen::ChooseScreenMemory();
    Mark(0);
    pc::GotoXY(1, 12);
    appgen::SaveScreen();
    const std::vector<uint8_t> saved = Cells();
    pc::ClearScreen();
    // Moves the cursor far from the saved place, so that column 1, row 11 can only come from the
    // restore.
    pc::GotoXY(50, 20);
    appgen::RestoreScreen();
    EXPECT_EQ(Cells(), saved);
    EXPECT_EQ(pc::WhereX(), 1);
    EXPECT_EQ(pc::WhereY(), 11);
    EXPECT_FALSE(appgen::Console().screens.slot.cells);  // freed

    // Saved on row 1: the move to row 0 is ignored and the cursor stays where it is.
    pc::GotoXY(7, 1);
    // The slot was emptied by the restore above and is used again here.
    appgen::SaveScreen();
    pc::GotoXY(30, 9);
    appgen::RestoreScreen();
    EXPECT_EQ(pc::WhereX(), 30);
    EXPECT_EQ(pc::WhereY(), 9);
}

TEST_F(ScreenServices, TheStackHoldsTenScreensAndIgnoresMore) {
    std::vector<std::vector<uint8_t>> screens;
    // One push more than fits. The eleventh must leave the depth at 10 and must not replace a
    // stored screen, which the pops below confirm.
    for (int n = 1; n <= 11; ++n) {
        Mark(n);
        screens.push_back(Cells());
        appgen::PushScreen();
    }
    EXPECT_EQ(appgen::Console().screens.stack.depth, 10);
    Mark(99);
    // The newest screen comes back first. Screen n sits at index n - 1, and for n = 10 the cursor
    // returns to column 11, row 12.
    for (int n = 10; n >= 1; --n) {
        appgen::PopScreen();
        EXPECT_EQ(Cells(), screens[n - 1]) << n;
        EXPECT_EQ(pc::WhereX(), n + 1);  // exactly where it was, not a row above
        EXPECT_EQ(pc::WhereY(), n + 2);
    }
    EXPECT_EQ(appgen::Console().screens.stack.depth, 0);
    // A depth of 0 alone wouldn't show that the buffers were released, so each entry is checked
    // for still holding cells.
    for (const appgen::SavedScreen& e : appgen::Console().screens.stack.entries) EXPECT_FALSE(e.cells);

    Mark(5);
    const std::vector<uint8_t> now = Cells();
    appgen::PopScreen();  // empty: nothing changes
    EXPECT_EQ(Cells(), now);
    EXPECT_EQ(pc::WhereX(), 6);
    EXPECT_EQ(pc::WhereY(), 7);
}

// This choice is stored in screens.screenMemory, apart from the video.VideoSegment that
// ChooseVideoSegment sets, so each has to be chosen again after a mode change.
TEST_F(ScreenServices, ScreenMemoryFollowsTheCrtcPort) {
    appgen::ChooseScreenMemory();
    EXPECT_EQ(appgen::Console().screens.screenMemory.segment, 0xB800);
    pc::BiosSetMode(7);  // the BIOS moves the CRT controller to 3B4h
    appgen::ChooseScreenMemory();
    EXPECT_EQ(appgen::Console().screens.screenMemory.segment, 0xB000);
}

TEST_F(ScreenServices, BarsColourTheirEdgesOnly) {
    // W is attribute 0x7F, B is 0x70 and a dot is anything else, here the filler's 0x1E. The
    // corners matter too: the top right one takes the colour of the right edge and the bottom left
    // one that of the left edge.
    const std::vector<std::string> raised = {
        "WWWWWWWWWWWWWWWWWWWWB",
        "W...................B",
        "WBBBBBBBBBBBBBBBBBBBB",
    };
    const std::vector<std::string> sunk = {
        "BBBBBBBBBBBBBBBBBBBBW",
        "B...................W",
        "BWWWWWWWWWWWWWWWWWWWW",
    };
    // Button n covers rows 3n + 2 to 3n + 4 and columns 6 to 26: rows 5 to 7 for button 1, rows 17
    // to 19 for button 5.
    auto attributes = [this](int n) {
        std::vector<std::string> rows;
        for (int r = 3 * n + 2; r <= 3 * n + 4; ++r) {
            std::string row;
            for (int c = 6; c <= 26; ++c) row += Attr(c, r) == 0x7F ? 'W' : Attr(c, r) == 0x70 ? 'B' : '.';
            rows.push_back(row);
        }
        return rows;
    };
    for (int n = 1; n <= 5; ++n) {
        SCOPED_TRACE(n);
        Start({});
        FillScreen();
        const std::vector<uint8_t> before = Cells();
        // Sinking comes first, so raising has to recolour every edge cell and not merely leave
        // some as they were.
        appgen::SinkBar(static_cast<uint8_t>(n));
        EXPECT_EQ(attributes(n), sunk);
        appgen::RaiseBar(static_cast<uint8_t>(n));
        EXPECT_EQ(attributes(n), raised);
        // Nothing outside the button's cells, and no character, changed.
        std::vector<uint8_t> after = Cells();
        // Puts the old attributes back into the copy for the button's 3 by 21 cells, then compares
        // everything. Characters are not put back, so a changed one inside the button still fails.
        for (int r = 3 * n + 2; r <= 3 * n + 4; ++r)
            for (int c = 6; c <= 26; ++c) after[((r - 1) * 80 + c - 1) * 2 + 1] = before[((r - 1) * 80 + c - 1) * 2 + 1];
        EXPECT_EQ(after, before);
    }
    const std::vector<uint8_t> before = Cells();
    // 0 and 6 lie just outside the five buttons and must be ignored.
    appgen::RaiseBar(0);
    appgen::SinkBar(6);
    EXPECT_EQ(Cells(), before);
}

TEST_F(ScreenServices, ReadKeyExtTellsExtendedKeys) {
    pc::machine::PushKey(M(), 'a', 30);
    pc::machine::PushKey(M(), 0, pc::scan::kF1);
    uint8_t key = 0;
    // Starts as true so that the false expected below has to be written by the call.
    bool extended = true;
    appgen::ReadKeyExt(key, extended);
    EXPECT_EQ(key, 'a');
    EXPECT_FALSE(extended);
    appgen::ReadKeyExt(key, extended);
    EXPECT_EQ(key, 59);
    EXPECT_TRUE(extended);
}

TEST_F(ScreenServices, WaitKeyWaitsAboutItsLimit) {
    // WaitKey returns only the key code and reports an extended key through this flag in the
    // console state. Its result is 0 when the time runs out.
    bool& extended = appgen::Console().keys.ExtendedKey;
    EXPECT_EQ(appgen::WaitKey(1500), 0);
    EXPECT_GE(pc::ElapsedMs(), 1500u);  // 1500 pauses of 1 ms, and the polls' own small cost
    EXPECT_LE(pc::ElapsedMs(), 1510u);

    uint64_t start = pc::ElapsedMs();
    pc::machine::PushKey(M(), 0, pc::scan::kF1);
    EXPECT_EQ(appgen::WaitKey(0), 59);  // a waiting key, after one millisecond
    EXPECT_TRUE(extended);
    EXPECT_EQ(pc::ElapsedMs() - start, 1u);

    pc::machine::PushKey(M(), 'q', 16);
    EXPECT_EQ(appgen::WaitKey(2000), 'q');
    EXPECT_FALSE(extended);
    // The key was taken out of the buffer, not just looked at.
    EXPECT_FALSE(pc::KeyPressed());

    start = pc::ElapsedMs();
    EXPECT_EQ(appgen::WaitKey(0), 0);  // nothing waiting: still one millisecond
    EXPECT_EQ(pc::ElapsedMs() - start, 1u);
}

// Each event is the start and end scan line in hex. A start of 20 has the bit set that turns the
// cursor off, and a shape of 0, 0 gives the same result as CursorOff instead of a one-line cursor
// at the top.
TEST_F(ScreenServices, CursorShapes) {
    appgen::CursorOff();
    appgen::CursorOn();
    appgen::SetCursorShape(0, 0);
    appgen::SetCursorShape(2, 5);
    EXPECT_EQ(EventsOf("cursor"), (std::vector<std::string>{"20 00", "06 07", "20 00", "02 05"}));
}

}  // namespace
