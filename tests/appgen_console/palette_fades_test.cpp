// Palette writes, reads and fades, seen as the DAC holds them after each write.
#include "appgen/console/palette_fades.h"

#include <cinttypes>
#include <cstdio>

#include "platform/palette.h"
#include "platform/timer.h"
#include "tests/appgen_console/console_fixture.h"

namespace {

struct Write {
    int64_t ms;
    int entries, first;
    appgen::Palette dac;
};

class PaletteFades : public ConsoleTest {
protected:
    void SetUp() override {
        ConsoleTest::SetUp();
        // A burst of DAC writes is logged when it ends: the DAC then holds exactly that write.
        M().hooks.logLine = [this](std::string_view line) {
            log.emplace_back(line);
            int64_t ms = 0;
            int entries = 0, first = 0;
            if (std::sscanf(std::string(line).c_str(), "%" SCNd64 " dac %d %d", &ms, &entries, &first) != 3) return;
            Write w{ms, entries, first, {}};
            for (int i = 0; i < 768; ++i) w.dac[i] = pc::machine::Load(M().dac.rgb[i]);
            writes.push_back(w);
        };
    }

    std::vector<Write>& Writes() {
        pc::machine::FlushDacLog(M());
        return writes;
    }

    // Every component 63 but for a few chosen values: 1, 2 and 62.
    static appgen::Palette Table() {
        appgen::Palette t;
        t.fill(63);
        t[0] = 1, t[1] = 2, t[2] = 62;
        return t;
    }

    std::vector<Write> writes;
};

TEST_F(PaletteFades, FadeInWritesEachStepAfterItsOwnRetrace) {
    const appgen::Palette table = Table();
    appgen::FadeIn(table, 0, 255, 84);
    const std::vector<Write>& w = Writes();
    ASSERT_EQ(w.size(), 85u);
    for (size_t k = 0; k < w.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(w[k].entries, 256);
        EXPECT_EQ(w[k].first, 0);
        EXPECT_EQ(w[k].dac[5], 63 * k / 84);
        EXPECT_EQ(w[k].dac[0], k == 84 ? 1 : 0);  // a component of 1 shows only in the last write
        EXPECT_EQ(w[k].dac[1], 2 * k / 84);
        if (k > 0) {
            // One write per frame of the 70 Hz retrace, none skipped.
            int64_t gap = w[k].ms - w[k - 1].ms;
            EXPECT_TRUE(gap == 14 || gap == 15) << gap;
        }
    }
    EXPECT_EQ(w[42].dac[5], 31);
    EXPECT_EQ(w[42].dac[2], 31);
    EXPECT_EQ(w[84].dac, table);
    EXPECT_NEAR(static_cast<double>(w[84].ms - w[0].ms), 1200, 1);
}

TEST_F(PaletteFades, FadeOutStartsAtTheTableAndEndsBlack) {
    const appgen::Palette table = Table();
    appgen::FadeOut(table, 0, 255, 84);
    const std::vector<Write>& w = Writes();
    ASSERT_EQ(w.size(), 85u);
    EXPECT_EQ(w[0].dac, table);
    EXPECT_EQ(w[42].dac[5], 31);
    EXPECT_EQ(w[84].dac, appgen::Palette{});
}

TEST_F(PaletteFades, OneStepWritesTwice) {
    const appgen::Palette table = Table();
    appgen::FadeIn(table, 0, 255, 1);
    appgen::FadeOut(table, 0, 255, 1);
    const std::vector<Write>& w = Writes();
    ASSERT_EQ(w.size(), 4u);
    EXPECT_EQ(w[0].dac, appgen::Palette{});
    EXPECT_EQ(w[1].dac, table);
    EXPECT_EQ(w[2].dac, table);
    EXPECT_EQ(w[3].dac, appgen::Palette{});
}

// Only entries first..last of the DAC and of the table are touched, and the caller's table
// stays as it was.
TEST_F(PaletteFades, RangesTouchOnlyTheirEntries) {
    appgen::Palette start;
    for (int i = 0; i < 768; ++i) start[i] = static_cast<uint8_t>(i % 64);
    appgen::SetPalette(start, 0, 255);
    const appgen::Palette table = Table();
    appgen::FadeIn(table, 16, 31, 3);
    appgen::Palette dac{};
    appgen::GetPalette(dac, 0, 255);
    for (int i = 0; i < 768; ++i) EXPECT_EQ(dac[i], i >= 48 && i < 96 ? table[i] : start[i]) << i;
    EXPECT_EQ(table, Table());
    const std::vector<Write>& w = Writes();
    ASSERT_EQ(w.size(), 5u);
    EXPECT_EQ(w[1].entries, 16);
    EXPECT_EQ(w[1].first, 16);
    EXPECT_EQ(w[2].dac[48], 63 / 3);

    appgen::Palette read;
    read.fill(99);
    appgen::GetPalette(read, 16, 31);
    for (int i = 0; i < 768; ++i) EXPECT_EQ(read[i], i >= 48 && i < 96 ? table[i] : 99) << i;

    appgen::BlackOut(250, 255);
    appgen::GetPalette(dac, 0, 255);
    for (int i = 0; i < 768; ++i) EXPECT_EQ(dac[i], i >= 750 ? 0 : i >= 48 && i < 96 ? table[i] : start[i]) << i;
}

// The machine starts inside a retrace: the first write goes at once; the next one waits for
// the following retrace.
TEST_F(PaletteFades, SetPaletteWaitsOnlyWhenNoRetraceIsInProgress) {
    appgen::BlackOut(0, 255);
    appgen::BlackOut(0, 255);
    pc::machine::FlushDacLog(M());
    EXPECT_EQ(EventsOf("dac", true), (std::vector<std::string>{"0 256 0", "14 256 0"}));
}

}  // namespace
