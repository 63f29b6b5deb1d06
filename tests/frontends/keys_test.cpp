// Keys from SDL events and from terminal bytes must arrive as the BIOS pairs a PC gives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/frontends/sdl/sdl_keys.h"
#include "platform/frontends/terminal/key_decoder.h"

namespace pc::frontends {
namespace {

// Writes each pair as character/scanCode in decimal, parted by single spaces, so one string
// comparison checks values, order and count together. An empty list gives an empty string.
std::string Pairs(const std::vector<KeyPair>& keys) {
    std::string s;
    for (const KeyPair& k : keys) {
        if (!s.empty()) s += ' ';
        s += std::to_string(k.character) + "/" + std::to_string(k.scanCode);
    }
    return s;
}

// A missing pair becomes "none", which no real pair can print as; even a pair of zeros would read
// "0/0".
std::string Pair(std::optional<KeyPair> k) { return k ? Pairs({*k}) : "none"; }

TEST(SdlKeys, KeyDownEventsGiveTheirBiosPairs) {
    struct Case {
        const char* name;
        SDL_Keycode sym;
        Uint16 mod;
        const char* pair;
    };
    // Character 0 marks a key without an ASCII code, told apart by its scan code alone. Modifiers
    // can move that code: F1 is 59 plain and 84 with Shift. Ctrl with a letter keeps the letter's
    // scan code and changes the character instead, A giving 1/30.
    const Case cases[] = {
        {"F1", SDLK_F1, 0, "0/59"},
        {"F10", SDLK_F10, 0, "0/68"},
        {"F11", SDLK_F11, 0, "0/133"},
        {"Shift+F1", SDLK_F1, KMOD_LSHIFT, "0/84"},
        {"Ctrl+F2", SDLK_F2, KMOD_LCTRL, "0/95"},
        {"Alt+F12", SDLK_F12, KMOD_LALT, "0/140"},
        {"Up", SDLK_UP, 0, "0/72"},
        {"Down", SDLK_DOWN, 0, "0/80"},
        {"Ctrl+Left", SDLK_LEFT, KMOD_RCTRL, "0/115"},
        {"Home", SDLK_HOME, 0, "0/71"},
        {"PgDn", SDLK_PAGEDOWN, 0, "0/81"},
        {"Del", SDLK_DELETE, 0, "0/83"},
        {"Ins", SDLK_INSERT, 0, "0/82"},
        {"Enter", SDLK_RETURN, 0, "13/28"},
        {"keypad Enter", SDLK_KP_ENTER, KMOD_NUM, "13/28"},
        {"Esc", SDLK_ESCAPE, 0, "27/1"},
        {"Tab", SDLK_TAB, 0, "9/15"},
        {"Shift+Tab", SDLK_TAB, KMOD_LSHIFT, "0/15"},
        {"Backspace", SDLK_BACKSPACE, 0, "8/14"},
        {"Ctrl+A", SDLK_a, KMOD_LCTRL, "1/30"},
        {"Ctrl+Z with Shift", SDLK_z, KMOD_LCTRL | KMOD_LSHIFT, "26/44"},
        {"Alt+X", SDLK_x, KMOD_LALT, "0/45"},
        {"Alt+]", SDLK_RIGHTBRACKET, KMOD_LALT, "0/27"},
        {"Alt+1", SDLK_1, KMOD_LALT, "0/120"},
        {"keypad 8 with Num Lock", SDLK_KP_8, KMOD_NUM, "56/72"},
        {"keypad 8 without Num Lock", SDLK_KP_8, 0, "0/72"},
        {"keypad . without Num Lock", SDLK_KP_PERIOD, 0, "0/83"},
        {"keypad minus", SDLK_KP_MINUS, 0, "45/74"},
        {"a letter types text instead", SDLK_a, 0, "none"},
        {"Shift+letter types text instead", SDLK_a, KMOD_LSHIFT, "none"},
        {"AltGr+letter types text instead", SDLK_q, KMOD_RALT | KMOD_MODE, "none"},
        {"a lone modifier", SDLK_LSHIFT, KMOD_LSHIFT, "none"},
    };
    for (const Case& c : cases) {
        // The braces zero the rest of the keysym, its physical scancode included, so the expected
        // pair has to come from sym and mod.
        SDL_Keysym key{};
        key.sym = c.sym;
        key.mod = c.mod;
        EXPECT_EQ(Pair(MapKeyDown(key)), c.pair) << c.name;
    }
}

TEST(SdlKeys, TextInputGivesAsciiWithScanCodesAndCodePage437) {
    // Shift changes the character but not the key, so Z carries 44, the scan code of the Z key.
    // Characters beyond ASCII have scan code 0.
    EXPECT_EQ(Pairs(MapTextInput("aZ1 ?")), "97/30 90/44 49/2 32/57 63/53");
    // é, ü, £ and the box corner are in the code page; € and the emoji are not.
    EXPECT_EQ(Pairs(MapTextInput("\xC3\xA9\xC3\xBC\xC2\xA3\xE2\x95\x94")), "130/0 129/0 156/0 201/0");
    // The euro sign takes three bytes and the emoji four. Both must vanish whole, with the x
    // behind them still read as a key of its own.
    EXPECT_EQ(Pairs(MapTextInput("\xE2\x82\xAC\xF0\x9F\x98\x80x")), "120/45");
    // 0x80 is a continuation byte without a lead, and 0xC3 a lead byte whose next byte is no
    // continuation. Dropping 0xC3 must not take the bracket with it.
    EXPECT_EQ(Pairs(MapTextInput("\x80\xC3(")), "40/10") << "broken UTF-8 is skipped";
}

// One row of the decoding table: the bytes a terminal sends and the text Pairs must give for them.
struct DecodeCase {
    const char* name;
    std::string bytes;
    const char* pairs;
};

// Some literals are split in two because a hex escape takes in each hex digit that follows:
// written as one, "\x1b" and "1" would be a single escape. In the modified keys the second number
// is one more than the modifier bits, so 2 is Shift and 5 is Ctrl: "15;5~" is Ctrl+F5, 0/98.
const DecodeCase kDecodeCases[] = {
    {"letters and signs", "aZ!", "97/30 90/44 33/2"},
    {"Enter, Tab, Backspace", "\r\t\x7f", "13/28 9/15 8/14"},
    {"Ctrl+letters", "\x01\x1a", "1/30 26/44"},
    {"xterm F1-F4", "\x1bOP\x1bOQ\x1bOR\x1bOS", "0/59 0/60 0/61 0/62"},
    {"VT F1 and F5-F12", "\x1b[11~\x1b[15~\x1b[17~\x1b[21~\x1b[23~\x1b[24~", "0/59 0/63 0/64 0/68 0/133 0/134"},
    {"Linux console F1 and F5", "\x1b[[A\x1b[[E", "0/59 0/63"},
    {"arrows", "\x1b[A\x1b[B\x1b[C\x1b[D", "0/72 0/80 0/77 0/75"},
    {"application mode arrows", "\x1bOA\x1bOB", "0/72 0/80"},
    {"Home End both ways", "\x1b[H\x1b[F\x1b[1~\x1b[4~\x1bOH", "0/71 0/79 0/71 0/79 0/71"},
    {"Ins Del PgUp PgDn", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~", "0/82 0/83 0/73 0/81"},
    {"Shift+Tab", "\x1b[Z", "0/15"},
    {"modified keys", "\x1b[1;2P\x1b[15;5~\x1b[1;5D", "0/84 0/98 0/115"},
    {"Alt+letter and Alt+digit", "\x1bx\x1b" "1", "0/45 0/120"},
    {"Alt+Enter is Enter", "\x1b\r", "13/28"},
    {"Esc Esc then a key", "\x1b\x1b[A", "27/1 0/72"},
    {"UTF-8 to code page 437", "\xC3\xA9\xE2\x96\x91", "130/0 176/0"},
    {"characters outside the page are dropped", "\xE2\x82\xAC" "b", "98/48"},
    {"unknown sequences are dropped whole", "\x1b[200~\x1b[?1;2c\x1b[I" "c", "99/46"},
    // 2^32 + 3 would wrap to Del; long numbers stop at a number no key has.
    {"long numbers are no key", "\x1b[4294967299~\x1b[99999999999~" "d", "100/32"},
};

TEST(KeyDecoder, DecodesSequencesWholeAndByteByByte) {
    for (const DecodeCase& c : kDecodeCases) {
        // A new decoder for each case, so bytes held from one case cannot leak into the next.
        KeyDecoder whole;
        std::vector<KeyPair> got;
        whole.Feed(c.bytes, 0, got);
        EXPECT_EQ(Pairs(got), c.pairs) << c.name << " (whole)";
        // A deadline of -1 means that no bytes wait for more input or for the timeout.
        EXPECT_EQ(whole.DeadlineNs(), -1) << c.name << ": nothing may stay held";

        // The same bytes cut at each possible place must give the same keys, so the decoder has to
        // carry an unfinished sequence or character from one Feed to the next.
        KeyDecoder pieces;
        got.clear();
        // The view points at the loop's own char, which is gone after the call, so held bytes must
        // be copied. The time stays 0 throughout, so no timeout plays a part.
        for (char b : c.bytes) pieces.Feed(std::string_view(&b, 1), 0, got);
        EXPECT_EQ(Pairs(got), c.pairs) << c.name << " (byte by byte)";
    }
}

// Times are passed in as plain nanoseconds, so the test steps over the timeout without waiting for
// a clock.
TEST(KeyDecoder, LoneEscIsTheEscKeyOnceTheTimeoutHasPassed) {
    KeyDecoder d;
    std::vector<KeyPair> got;
    d.Feed("\x1b", 1'000'000, got);
    EXPECT_TRUE(got.empty());
    EXPECT_EQ(d.DeadlineNs(), 1'000'000 + KeyDecoder::kEscTimeoutNs);
    // The limit is checked on both sides: one nanosecond before the deadline the Esc stays held,
    // and exactly at the deadline it is given out.
    d.Expire(1'000'000 + KeyDecoder::kEscTimeoutNs - 1, got);
    EXPECT_TRUE(got.empty()) << "too early";
    d.Expire(1'000'000 + KeyDecoder::kEscTimeoutNs, got);
    EXPECT_EQ(Pairs(got), "27/1");
    EXPECT_EQ(d.DeadlineNs(), -1);

    // An Esc followed quickly by the rest of a sequence is that sequence.
    got.clear();
    // The pieces come at 0, 10 and 20 ms with no Expire between them. Exactly one pair may come
    // out, with no 27/1 before it.
    d.Feed("\x1b", 0, got);
    d.Feed("[", 10'000'000, got);
    d.Feed("A", 20'000'000, got);
    EXPECT_EQ(Pairs(got), "0/72");

    // A sequence cut short by the timeout gives Esc and then the bytes as typed.
    got.clear();
    // The bracket must not be lost with the broken sequence: it comes after the Esc as an ordinary
    // typed character, 91/26.
    d.Feed("\x1b[", 0, got);
    d.Expire(KeyDecoder::kEscTimeoutNs, got);
    EXPECT_EQ(Pairs(got), "27/1 91/26");
}

}  // namespace
}  // namespace pc::frontends
