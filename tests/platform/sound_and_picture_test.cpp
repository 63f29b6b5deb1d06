// What the front ends get from the machine: the mixer's sound and the rendered picture.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "platform/console.h"
#include "platform/machine/mixer.h"
#include "platform/machine/screen_render.h"
#include "platform/opl.h"
#include "platform/palette.h"
#include "platform/ports.h"
#include "platform/speaker.h"
#include "platform/timer.h"
#include "tests/support/pitch.h"
#include "platform/video.h"
#include "tests/support/machine_fixture.h"

namespace {

using SoundAndPicture = MachineTest;

// With nothing found, hz stays 0 and both times stay -1, so a silent stretch fails the checks
// against real values.
struct Measured {
    double hz = 0;
    double firstMs = -1, lastMs = -1;  // first and last sample above the noise floor
};

// Counts upward zero crossings between samples `from` and `to`. Times are taken from the start of
// s, not from `from`, so a later window still gives absolute milliseconds. `to` is cut to the
// buffer's length, so the default reaches the end.
Measured Measure(const std::vector<int16_t>& s, uint32_t rate, size_t from = 0, size_t to = SIZE_MAX) {
    Measured r;
    to = std::min(to, s.size());
    int crossings = 0;
    size_t firstCross = 0, lastCross = 0;
    // Starts one past `from` because the crossing check also reads the sample before.
    for (size_t i = from + 1; i < to; ++i) {
        if (std::abs(s[i]) > 300) {
            if (r.firstMs < 0) r.firstMs = i * 1000.0 / rate;
            r.lastMs = i * 1000.0 / rate;
        }
        if (s[i - 1] < 0 && s[i] >= 0) {
            if (crossings == 0) firstCross = i;
            lastCross = i;
            ++crossings;
        }
    }
    // n crossings enclose n - 1 periods: 67 crossings spread over 0.1 s give 66 / 0.1 = 660 Hz.
    // With fewer than two there is no period to measure, and the division is skipped.
    if (crossings > 1) r.hz = (crossings - 1) * static_cast<double>(rate) / (lastCross - firstCross);
    return r;
}

using test_support::Fundamental;

// Turns all the time the machine has run into samples, so the moment t ms lies at index t * rate /
// 1000. Call it after the last Delay, since the length comes from the clock at the call. The start
// is set to 0 first, so that sample 0 is the machine's time 0.
std::vector<int16_t> RenderAll(pc::machine::Machine& m) {
    std::vector<int16_t> samples(static_cast<size_t>(pc::machine::NowNs(m) * m.mixer->RateHz() / 1'000'000'000));
    m.mixer->SetStartNs(0);
    m.mixer->Render(samples.data(), samples.size());
    return samples;
}

TEST_F(SoundAndPicture, SpeakerTonesKeepTheirLengthsAndPitch) {
    pc::machine::Machine& m = Reset({.mixAudio = true});
    pc::Delay(20);
    pc::Sound(660);
    pc::Delay(100);
    pc::NoSound();
    pc::Delay(50);
    pc::Sound(100);
    pc::Delay(2);  // a click must still be a whole, if short, tone
    pc::NoSound();
    pc::Delay(20);
    std::vector<int16_t> s = RenderAll(m);
    uint32_t rate = m.mixer->RateHz();
    // The delays put the tone at 20 to 120 ms and the click at 170 to 172 ms. This window ends at
    // 150 ms, in the silence between them, so the click cannot move lastMs or the pitch.
    Measured tone = Measure(s, rate, 0, rate * 150 / 1000);
    EXPECT_NEAR(tone.hz, 660, 3);
    EXPECT_NEAR(tone.firstMs, 20, 0.5);
    EXPECT_NEAR(tone.lastMs, 120, 0.5);
    // The click's pitch is not checked: 2 ms at 100 Hz is a fifth of one period.
    Measured click = Measure(s, rate, rate * 160 / 1000);
    EXPECT_NEAR(click.firstMs, 170, 0.5);
    EXPECT_NEAR(click.lastMs, 172, 0.5);
}

// 0xB8 = 0x32 holds the key-on bit 0x20, block 4 in bits 2 to 4 and the top two bits of the
// F-number; with 0x41 in 0xA8 that makes 0x241 = 577. At the chip's sample rate of 49716 Hz this
// gives 577 * 49716 / 2^16 = 437.7 Hz, the value expected below.
TEST_F(SoundAndPicture, FmNoteSoundsAtItsFNumber) {
    pc::machine::Machine& m = Reset({.mixAudio = true});
    // The address port selects the register that the data write goes to, so the two writes must
    // stay in this order.
    auto write = [](uint8_t reg, uint8_t value) {
        pc::OutPort(pc::kOplAddress, reg);
        pc::OutPort(pc::kOplData, value);
    };
    // Channel 8, block 4, F-number 577: the note the generator plays for 440 Hz.
    const uint8_t regs[][2] = {{0x32, 0x01}, {0x52, 0x10}, {0x72, 0xF0}, {0x92, 0x77},
                               {0x35, 0x01}, {0x55, 0x00}, {0x75, 0xF0}, {0x95, 0x77},
                               {0xA8, 0x41}, {0xB8, 0x32}};
    // The pair with the key-on bit comes last, so both operators are set up before the note
    // starts.
    for (auto& r : regs) write(r[0], r[1]);
    pc::Delay(500);
    std::vector<int16_t> s = RenderAll(m);
    // The first tenth of a second is left out, which keeps the start of the note out of the
    // measurement.
    EXPECT_NEAR(Fundamental(s, m.mixer->RateHz(), m.mixer->RateHz() / 10, s.size()), 437.7, 1.0);
}

// Rendered block by block, as a sound device asks: the chip's emulation rests once the note
// has died away, and the next note wakes it.
TEST_F(SoundAndPicture, FmChipSilentForLongSoundsTheNextNote) {
    pc::machine::Machine& m = Reset({.mixAudio = true});
    auto write = [](uint8_t reg, uint8_t value) {
        pc::OutPort(pc::kOplAddress, reg);
        pc::OutPort(pc::kOplData, value);
    };
    const uint8_t regs[][2] = {{0x32, 0x01}, {0x52, 0x10}, {0x72, 0xF0}, {0x92, 0x77},
                               {0x35, 0x01}, {0x55, 0x00}, {0x75, 0xF0}, {0x95, 0x77}, {0xA8, 0x41}};
    for (auto& r : regs) write(r[0], r[1]);
    write(0xB8, 0x32);  // key on
    pc::Delay(300);
    // 0x12 is 0x32 without the key-on bit; block and F-number stay the same, so the note is
    // released at its own pitch.
    write(0xB8, 0x12);  // key off
    pc::Delay(3000);
    write(0xB8, 0x32);
    pc::Delay(500);
    const uint32_t rate = m.mixer->RateHz();
    std::vector<int16_t> s(static_cast<size_t>(pc::machine::NowNs(m) * rate / 1'000'000'000));
    m.mixer->SetStartNs(0);
    // The start is set once and the blocks follow on from one another. The last is cut to what is
    // left of s, whose length need not be a multiple of 2048.
    for (size_t at = 0; at < s.size(); at += 2048) m.mixer->Render(s.data() + at, std::min<size_t>(2048, s.size() - at));
    // Key off falls at 300 ms and the next key on at 300 + 3000 = 3300 ms. The silence check
    // begins at 2 s, which leaves the release 1.7 s to die away, and wants exact zeros up to the
    // new note.
    size_t quietFrom = rate * 2, lastNote = rate * 33 / 10;
    EXPECT_TRUE(std::all_of(s.begin() + static_cast<long>(quietFrom), s.begin() + static_cast<long>(lastNote),
                            [](int16_t v) { return v == 0; }));
    EXPECT_NEAR(Fundamental(s, rate, lastNote + rate / 10, s.size()), 437.7, 1.0);
}

// A front end at rest is woken by the first change after it looked, once, whatever changed.
TEST_F(SoundAndPicture, TheFirstChangeAfterALookWakesTheFrontEndOnce) {
    pc::machine::Machine& m = M();
    int wakes = 0;
    m.hooks.screenChanged = [&wakes] { ++wakes; };
    struct Case {
        const char* name;
        std::function<void()> change;
    } cases[] = {
        {"text written", [] { pc::Write("a line of text"); }},
        {"cells poked", [] {
             for (uint16_t i = 0; i < 100; ++i) pc::PokeByte(0xB800, i, 'x');
         }},
        {"the palette", [] {
             pc::OutPort(pc::kDacWriteIndex, 0);
             for (int i = 0; i < 30; ++i) pc::OutPort(pc::kDacData, 63);
         }},
        {"the cursor", [] { pc::BiosSetCursorShape(0x20, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Has to be done again for each case: while `changed` stays set, further changes do not
        // call the hook.
        m.changed.exchange(false);  // the front end looks
        wakes = 0;
        c.change();
        // The second change meets a flag that is still set and must add no wake, just as the 100
        // pokes or 30 DAC writes within one change must count once.
        c.change();
        EXPECT_EQ(wakes, 1);
    }
}

TEST_F(SoundAndPicture, TextCellsHaveNineDotsWithLineGraphicsRepeated) {
    pc::machine::Machine& m = M();
    ASSERT_TRUE(pc::machine::TheFont().error.empty()) << pc::machine::TheFont().error;
    pc::BiosSetCursorShape(0x20, 0);  // no cursor in the picture
    pc::SetTextAttr(0x0F);
    pc::ClearScreen();
    pc::GotoXY(1, 1);
    // Two literals, because a hex escape takes in the hex digits that follow it and would swallow
    // the A.
    pc::Write("\xC4" "A");
    pc::SetTextAttr(0x8E);  // blinking yellow
    pc::Write("B");
    pc::machine::Picture p;
    pc::machine::RenderPicture(m, p);
    ASSERT_EQ(p.width, 720);
    ASSERT_EQ(p.height, 400);
    // Works for these cells because their background is black, so a pixel other than 0 belongs to
    // a glyph. Cells are 9 dots wide: the line starts at x = 0, the A at 9 and the B at 18.
    auto lit = [&](int x, int y) { return p.pixels[static_cast<size_t>(y) * 720 + x] != 0; };
    // The line's row is searched for, not assumed, so the test does not depend on the height at
    // which the font draws it.
    int lineRow = -1;
    for (int y = 0; y < 16 && lineRow < 0; ++y)
        if (lit(3, y)) lineRow = y;
    ASSERT_GE(lineRow, 0);
    EXPECT_TRUE(lit(8, lineRow));        // the ninth dot of the line character
    EXPECT_TRUE(lit(9, lineRow));        // joins the next cell
    bool ninthOfA = false;
    for (int y = 0; y < 16; ++y) ninthOfA |= lit(17, y);
    EXPECT_FALSE(ninthOfA);              // letters keep the ninth column dark
    // The background is 0, so the largest value in the cell is the glyph's colour.
    uint32_t yellow = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 18; x < 27; ++x) yellow = std::max(yellow, p.pixels[static_cast<size_t>(y) * 720 + x]);
    EXPECT_EQ(yellow, 0xFFFF55u);        // the blinking cell in its visible phase
    pc::machine::RenderPicture(m, p, {.blinkVisible = false});
    for (int y = 0; y < 16; ++y)
        for (int x = 18; x < 27; ++x) EXPECT_EQ(p.pixels[static_cast<size_t>(y) * 720 + x], 0u);
}

TEST_F(SoundAndPicture, WithTheBlinkOffBitSevenGivesABrightBackground) {
    pc::machine::Machine& m = M();
    ASSERT_TRUE(pc::machine::TheFont().error.empty()) << pc::machine::TheFont().error;
    pc::BiosSetCursorShape(0x20, 0);
    // With the blink on, 0x9E reads as blinking, background 1 and foreground 14. With it off, bit
    // 7 joins the background, which becomes 9, light blue.
    pc::SetTextAttr(0x9E);  // yellow on blue, bit 7 set
    pc::ClearScreen();
    pc::Write("B");
    // What the cell of B shows: its background in the corner, and whether the glyph is there.
    auto cell = [&](bool blinkVisible) {
        pc::machine::Picture p;
        pc::machine::RenderPicture(m, p, {.blinkVisible = blinkVisible});
        bool glyph = false;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 9; ++x) glyph |= p.pixels[static_cast<size_t>(y) * 720 + x] == 0xFFFF55u;
        return std::make_pair(p.pixels[0], glyph);
    };
    EXPECT_EQ(cell(true), std::make_pair(0x0000AAu, true)) << "blinking, dark blue";
    EXPECT_EQ(cell(false), std::make_pair(0x0000AAu, false));
    pc::BiosSetBlink(false);
    EXPECT_EQ(cell(true), std::make_pair(0x5555FFu, true)) << "light blue, never hidden";
    EXPECT_EQ(cell(false), std::make_pair(0x5555FFu, true));
    pc::BiosSetMode(3);
    pc::SetTextAttr(0x9E);
    pc::Write("B");
    EXPECT_EQ(cell(false), std::make_pair(0x0000AAu, false)) << "a mode set turns the blink on";
}

TEST_F(SoundAndPicture, GraphicsModesRenderAtTheirSizeThroughTheDac) {
    pc::machine::Machine& m = M();
    pc::BiosSetMode(0x13);
    // Offset 321 is x = 1, y = 1 in rows of 320 bytes.
    pc::PokeByte(0xA000, 321, 40);
    uint8_t rgb[3] = {63, 0, 32};
    pc::BiosSetDacBlock(40, 1, rgb);
    pc::machine::Picture p;
    pc::machine::RenderPicture(m, p);
    EXPECT_EQ(p.width, 320);
    EXPECT_EQ(p.height, 200);
    // Six-bit levels are spread over the full eight-bit range: 63 becomes 255 and 32 becomes 130
    // (0x82), where a shift by two alone would give 128.
    EXPECT_EQ(p.pixels[321], 0xFF0082u);
    ASSERT_EQ(pc::VbeSetMode(0x105), 0x004F);
    pc::machine::RenderPicture(m, p);
    EXPECT_EQ(p.width, 1024);
    EXPECT_EQ(p.height, 768);
}

// The window draws only what changed since its last picture; after every kind of change the
// kept picture must equal a fresh one, and every pixel that changed must lie in the rectangle
// given back.
TEST_F(SoundAndPicture, PicturesDrawnOnlyWhereTheyChangedEqualFreshOnes) {
    pc::machine::Machine& m = M();
    ASSERT_TRUE(pc::machine::TheFont().error.empty()) << pc::machine::TheFont().error;
    auto dac = [](uint8_t index, uint8_t r, uint8_t g, uint8_t b) {
        pc::OutPort(pc::kDacWriteIndex, index);
        for (uint8_t c : {r, g, b}) pc::OutPort(pc::kDacData, c);
    };
    struct Step {
        const char* name;
        std::function<void()> change;
        pc::machine::RenderOptions options;
    };
    // The steps run in this order on one machine, each from the state the earlier ones left, so
    // moving one changes what the later ones test. The two pixels of mode 13h lie near opposite
    // corners, at (1, 1) and (319, 199), so one rectangle around both spans nearly the whole
    // picture.
    const Step steps[] = {
        {"the first picture", [] {}, {}},
        {"a character", [] { pc::GotoXY(10, 5), pc::WriteChar('Q'); }, {}},
        {"nothing", [] {}, {}},
        {"a blinking cell", [] { pc::SetTextAttr(0x9E), pc::WriteChar('B'); }, {}},
        {"blink in its hidden phase", [] {}, {.blinkVisible = false}},
        {"the blink turned off", [] { pc::BiosSetBlink(false); }, {.blinkVisible = false}},
        {"its phase turns with the blink off", [] {}, {}},
        {"the blink turned on", [] { pc::BiosSetBlink(true); }, {.blinkVisible = false}},
        {"the cursor moves", [] { pc::GotoXY(70, 20); }, {.blinkVisible = false}},
        {"the cursor in its hidden phase", [] {}, {.blinkVisible = false, .cursorVisible = false}},
        {"the cursor's shape", [] { pc::BiosSetCursorShape(0, 7); }, {}},
        {"a text colour through the DAC", [&] { dac(7, 63, 0, 0); }, {}},
        {"an attribute palette register", [] { pc::BiosSetPaletteRegister(1, 9); }, {}},
        {"the cursor hidden", [] { pc::BiosSetCursorShape(0x20, 0); }, {}},
        {"mode 13h", [] { pc::BiosSetMode(0x13); }, {}},
        {"two pixels", [] { pc::PokeByte(0xA000, 321, 40), pc::PokeByte(0xA000, 64000 - 1, 41); }, {}},
        {"a colour of the DAC", [&] { dac(40, 10, 20, 30); }, {}},
        {"mode 12h, planar", [] { pc::BiosSetMode(0x12); }, {}},
        {"a planar pixel", [] { pc::OutPort(0x3C4, 2), pc::OutPort(0x3C5, 4), pc::PokeByte(0xA000, 8000, 0x81); }, {}},
        {"VBE 1024x768", [] { pc::VbeSetMode(0x105); }, {}},
        {"back to text", [] { pc::BiosSetMode(3), pc::Write("again"); }, {}},
    };
    // `kept` and `memo` belong together and live through all the steps; `fresh` is drawn in full
    // each time as the reference.
    pc::machine::Picture kept, fresh;
    pc::machine::PictureMemo memo;
    for (const Step& step : steps) {
        // Copied before the update, which draws into `kept` itself.
        std::vector<uint32_t> before = kept.pixels;
        int beforeWidth = kept.width;
        step.change();
        pc::machine::PixelRect r = pc::machine::UpdatePicture(m, kept, memo, step.options);
        pc::machine::RenderPicture(m, fresh, step.options);
        ASSERT_EQ(kept.width, fresh.width) << step.name;
        ASSERT_EQ(kept.height, fresh.height) << step.name;
        EXPECT_TRUE(kept.pixels == fresh.pixels) << step.name;
        // After a change of size the old pixels cannot be matched by index, so the rectangle must
        // be the whole picture. The first step also comes here, as `before` is still empty.
        if (beforeWidth != kept.width || before.size() != kept.pixels.size()) {
            EXPECT_EQ(r, (pc::machine::PixelRect{0, 0, kept.width, kept.height})) << step.name;
            continue;
        }
        // Counted first and checked once, so a bad step gives one failure instead of one per
        // pixel.
        int outside = 0;
        for (int y = 0; y < kept.height; ++y)
            for (int x = 0; x < kept.width; ++x) {
                size_t i = static_cast<size_t>(y) * kept.width + x;
                bool inside = x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
                if (before[i] != kept.pixels[i] && !inside) ++outside;
            }
        EXPECT_EQ(outside, 0) << step.name;
        // A rectangle that is too large passes the check above; this step makes sure that an
        // unchanged screen gives an empty one.
        if (std::string(step.name) == "nothing") {
            EXPECT_TRUE(r.Empty()) << step.name;
        }
    }
}

}  // namespace
