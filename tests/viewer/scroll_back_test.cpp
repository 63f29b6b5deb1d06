// The rows a piece scrolls off the top, kept while it is shown, and the key prompt's moves
// through the whole piece: one row, a screen, to either end; the prompt on row 25 throughout.
#include "viewer/scroll_back.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/keyboard.h"
#include "tests/support/viewer_fixture.h"

namespace {

using pc::machine::KeyPair;

const KeyPair kUp{0, pc::scan::kUp}, kDown{0, pc::scan::kDown}, kPgUp{0, pc::scan::kPgUp},
    kPgDn{0, pc::scan::kPgDn}, kHome{0, pc::scan::kHome}, kEnd{0, pc::scan::kEnd}, kSpace{' ', 57};

// What rows 1, 24 and 25 show when the prompt waits for a key.
struct View {
    std::string top, bottom;
    uint8_t topAttr = 0;
    bool promptShown = false;
};

class ScrollBack : public ViewerTest {
protected:
    void SetUp() override {
        ViewerTest::SetUp();
        pc::ClearScreen();
    }

    // "row 1" .. "row n", line n in attribute n & 0x7F, as a piece writes them, then the line
    // end that closes every piece.
    void Piece(int lines) {
        viewer::StartKeepingRows();
        for (int i = 1; i <= lines; ++i) {
            pc::SetTextAttr(static_cast<uint8_t>(i & 0x7F));
            pc::WriteLine("row " + std::to_string(i));
        }
        pc::WriteLine();
    }

    // Runs the prompt, typing the keys one at a time whenever it waits for one; gives the view
    // before each key. A prompt that outlasts the keys gets a Space and the test fails.
    std::vector<View> Prompt(const std::vector<KeyPair>& keys) {
        std::vector<View> views;
        size_t next = 0;
        M().hooks.keyboardEmpty = [&] {
            if (pc::machine::KeyWaiting(M())) return;
            views.push_back({Trimmed(Row(1)), Trimmed(Row(24)), Attr(1, 1), Char(1, 25) == '['});
            if (next == keys.size()) ADD_FAILURE() << "the prompt goes on after the last key";
            KeyPair k = next < keys.size() ? keys[next++] : kSpace;
            pc::machine::PushKey(M(), k.character, k.scanCode);
        };
        viewer::PromptWithScrollBack();
        M().hooks.keyboardEmpty = nullptr;
        EXPECT_EQ(next, keys.size()) << "keys left unread";
        EXPECT_FALSE(pc::machine::KeyWaiting(M()));
        return views;
    }

    static std::string Trimmed(std::string s) {
        s.erase(s.find_last_not_of(' ') + 1);
        return s;
    }
};

TEST_F(ScrollBack, TheKeysMoveThroughEveryRowOfATallPiece) {
    // 120 lines and the closing line end: rows 1-97 scrolled off, 98-120 and a blank above the prompt.
    Piece(120);
    ASSERT_EQ(viewer::ScrollBack().keptRows.size(), 97u);
    struct Step {
        KeyPair key;
        const char* top;  // row 1 after the key
        const char* bottom;
    };
    const Step steps[] = {
        {kHome, "row 1", "row 24"},   {kDown, "row 2", "row 25"},    {kPgDn, "row 26", "row 49"},
        {kPgDn, "row 50", "row 73"},  {kPgDn, "row 74", "row 97"},   {kPgDn, "row 98", ""},
        {kDown, "row 98", ""},        {kPgUp, "row 74", "row 97"},   {kUp, "row 73", "row 96"},
        {kHome, "row 1", "row 24"},   {kUp, "row 1", "row 24"},      {kPgUp, "row 1", "row 24"},
        {kEnd, "row 98", ""},
    };
    std::vector<KeyPair> keys;
    for (const Step& s : steps) keys.push_back(s.key);
    keys.push_back(kSpace);
    std::vector<View> views = Prompt(keys);
    ASSERT_EQ(views.size(), std::size(steps) + 1);
    EXPECT_EQ(views[0].top, "row 98") << "the prompt starts on the screen the piece left";
    EXPECT_EQ(views[0].bottom, "");
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE("after key " + std::to_string(i + 1));
        const View& v = views[i + 1];
        EXPECT_EQ(v.top, steps[i].top);
        EXPECT_EQ(v.bottom, steps[i].bottom);
        EXPECT_EQ(v.topAttr, std::stoi(v.top.substr(4)) & 0x7F) << "each row keeps its colours";
        EXPECT_TRUE(v.promptShown) << "the prompt stays on row 25";
    }
}

TEST_F(ScrollBack, EveryOtherKeyEndsThePromptAtOnce) {
    const KeyPair enders[] = {kSpace, {13, 28}, {27, 1}, {'a', 30}, {0, pc::scan::kLeft}, {0, pc::scan::kF1},
                              {0, pc::scan::kDel}};
    for (const KeyPair& k : enders) {
        SCOPED_TRACE("key " + std::to_string(k.character) + "/" + std::to_string(k.scanCode));
        StartViewer({});
        pc::ClearScreen();
        Piece(40);
        std::vector<View> views = Prompt({k});
        ASSERT_EQ(views.size(), 1u);
        EXPECT_EQ(Trimmed(Row(1)), "row 18") << "the view did not move";
    }
}

TEST_F(ScrollBack, APieceThatFittedOnOneScreenIsNotScrolled) {
    Piece(23);
    EXPECT_TRUE(viewer::ScrollBack().keptRows.empty());
    Prompt({kUp});
    EXPECT_EQ(Trimmed(Row(1)), "row 1");
}

TEST_F(ScrollBack, TheLastTenThousandRowsAreKept) {
    // 10100 lines and the closing line end: rows 1-10077 scrolled off, the last 10000 are kept.
    Piece(10100);
    EXPECT_EQ(viewer::ScrollBack().keptRows.size(), 10000u);
    std::vector<View> views = Prompt({kHome, kPgDn, kEnd, kSpace});
    ASSERT_EQ(views.size(), 4u);
    EXPECT_EQ(views[1].top, "row 78");
    EXPECT_EQ(views[2].top, "row 102");
    EXPECT_EQ(views[3].top, "row 10078");
}

TEST_F(ScrollBack, NothingIsKeptOnceThePieceHasEnded) {
    Piece(30);
    viewer::StopKeepingRows();
    EXPECT_TRUE(viewer::ScrollBack().keptRows.empty());
    pc::WriteLine();
    EXPECT_TRUE(viewer::ScrollBack().keptRows.empty());
}

}  // namespace
