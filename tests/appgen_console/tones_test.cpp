// The FM card's detection, reset and note registers; the note queue and its tick handler;
// Beep and Click on either device.
#include <cmath>

#include "appgen/console/adlib.h"
#include "appgen/console/beeps.h"
#include "appgen/console/console_state.h"
#include "appgen/console/note_queue.h"
#include "appgen/console/tones.h"
#include "platform/machine/mixer.h"
#include "platform/program.h"
#include "platform/timer.h"
#include "tests/support/pitch.h"
#include "tests/appgen_console/console_fixture.h"

namespace {

using Strings = std::vector<std::string>;

// Timer ticks fall at n x 54.9 ms: tick 1 at 54 ms, 2 at 109, 3 at 164, 4 at 219, 5 at 274.
// The library's start takes 11 ms: the card's timer test (1 ms) and its reset, 245 register
// writes of 41 us each (the status reads that wait for the chip). A note's ten writes take
// 0.4 ms, so a key-on logged just after a tick shows the next millisecond.
class Tones : public ConsoleTest {
protected:
    // The library started as the program starts it, with the log from then on.
    void StartLibrary(const pc::machine::MachineConfig& config = {}) {
        Start(config);
        appgen::StartConsole();
        log.clear();
    }

    // The FM writes that key channel 8 on or off, with their times.
    Strings Keys() {
        Strings out;
        for (const std::string& e : EventsOf("opl", true))
            if (e.find(" B8 ") != std::string::npos) out.push_back(e);
        return out;
    }

    appgen::NoteQueue& Q() { return appgen::Console().notes; }
};

TEST_F(Tones, FrequencyWordsByBand) {
    struct Case {
        uint16_t hz;
        int block, fNumber;
    };
    const Case cases[] = {
        {0, 1, 10},      {1, 1, 10},      {50, 1, 524},     {64, 1, 671},    {65, 2, 341},
        {128, 2, 671},   {129, 3, 338},   {256, 3, 671},    {257, 4, 337},   {440, 4, 577},
        {512, 4, 671},   {513, 5, 336},   {1024, 5, 671},   {1025, 6, 336},  {2048, 6, 671},
        {2049, 7, 336},  {6243, 7, 1023}, {7000, 7, 1023},  {65535, 7, 1023},
    };
    for (const Case& c : cases) {
        uint16_t w = appgen::AdLibFrequencyWord(c.hz);
        EXPECT_EQ(w >> 10, c.block) << c.hz;
        EXPECT_EQ(w & 0x3FF, c.fNumber) << c.hz;
    }
}

TEST_F(Tones, NoteRegistersInTheirOrder) {
    StartLibrary();
    const Strings voice = {"32 01", "52 10", "72 F0", "92 77", "35 01", "55 00", "75 F0", "95 77"};
    struct Case {
        uint16_t hz;
        const char *low, *high;
    };
    for (const Case& c : {Case{440, "A8 41", "B8 32"}, Case{50, "A8 0C", "B8 26"}, Case{7000, "A8 FF", "B8 3F"}}) {
        log.clear();
        appgen::AdLibNote(c.hz);
        Strings expected = voice;
        expected.push_back(c.low);
        expected.push_back(c.high);
        EXPECT_EQ(EventsOf("opl"), expected) << c.hz;
    }
    log.clear();
    appgen::AdLibOff();
    EXPECT_EQ(EventsOf("opl"), Strings{"B8 00"});
}

TEST_F(Tones, StartFindsAndResetsTheCard) {
    Start({});
    appgen::StartConsole();
    EXPECT_TRUE(appgen::Console().fm.AdLibPresent);
    Strings expected = {"04 60", "04 80", "02 FF", "04 21", "04 60", "04 80", "01 20"};
    for (int reg = 2; reg <= 0xF5; ++reg) {
        char text[8];
        std::snprintf(text, sizeof text, "%02X 00", reg);
        expected.push_back(text);
    }
    expected.push_back("01 00");
    EXPECT_EQ(EventsOf("opl"), expected);
    EXPECT_EQ(EventsOf("timer"), Strings{"installed"});
    EXPECT_EQ(pc::GetTickVector(), &appgen::TickHandler);
}

// Without the card nothing answers the test and no FM register is written afterwards; the
// tones go to the speaker.
TEST_F(Tones, WithoutTheCardTheSpeakerPlays) {
    Start({.hasAdlib = false});
    appgen::StartConsole();
    EXPECT_FALSE(appgen::Console().fm.AdLibPresent);
    appgen::AdLibNote(440);
    appgen::AdLibOff();
    appgen::Tone(440);
    appgen::Tone(appgen::kRestFrequency);
    appgen::Silence();
    EXPECT_TRUE(pc::machine::TheMachine().opl.regs == decltype(pc::machine::TheMachine().opl.regs){});
    EXPECT_EQ(EventsOf("speaker"), (Strings{"on 440", "off"}));

    log.clear();
    uint64_t start = pc::ElapsedMs();
    appgen::Beep(100, 2);
    EXPECT_EQ(pc::ElapsedMs() - start, 2u);  // returns after the tone
    EXPECT_EQ(EventsOf("speaker", true), (Strings{"1 on 100", "3 off"}));  // the card test took 1 ms
}

TEST_F(Tones, BeepOnTheCardLastsTwoTicksAndReturnsAtOnce) {
    StartLibrary();
    appgen::Beep(100, 2);
    EXPECT_EQ(pc::ElapsedMs(), 11u);
    pc::Delay(400);
    // The first tick silences the card once, then starts the note; two ticks later it ends.
    EXPECT_EQ(Keys(), (Strings{"54 B8 00", "55 B8 2A", "164 B8 00"}));
}

TEST_F(Tones, NotesOfTheSameFrequencyMergeWhileTheFirstWaits) {
    StartLibrary();
    appgen::QueueNote(100, 2);
    appgen::QueueNote(100, 2);
    EXPECT_EQ(Q().writeIndex.load(), 2);
    EXPECT_EQ(Q().slots[0].duration.load(), 4);
    pc::Delay(60);  // the note has started: the queue is empty again
    appgen::QueueNote(100, 2);
    EXPECT_EQ(Q().writeIndex.load(), 3);
    pc::Delay(400);
    // The merged note sounds 4 ticks; the late one is keyed off and on again.
    EXPECT_EQ(Keys(), (Strings{"54 B8 00", "55 B8 2A", "274 B8 00", "275 B8 2A", "384 B8 00"}));
}

TEST_F(Tones, QueueArguments) {
    StartLibrary();
    appgen::QueueNote(5, 3);
    appgen::QueueNote(440, 0);
    appgen::QueueNote(440, -4);
    EXPECT_EQ(Q().writeIndex.load(), 2);
    EXPECT_EQ(Q().slots[0].frequency.load(), 20);
    EXPECT_EQ(Q().slots[0].duration.load(), 3);
    appgen::QueueNote(20, 32767);  // merging never overflows the duration
    EXPECT_EQ(Q().slots[0].duration.load(), 32767);
}

TEST_F(Tones, TheEightiethNoteWaitsForTheTick) {
    StartLibrary();
    for (int i = 0; i < 79; ++i) appgen::QueueNote(i % 2 ? 200 : 100, 1);
    EXPECT_EQ(pc::ElapsedMs(), 11u);
    EXPECT_EQ(Q().writeIndex.load(), 80);
    EXPECT_EQ(Q().readIndex.load(), 1);
    appgen::QueueNote(300, 1);
    EXPECT_EQ(pc::ElapsedMs(), 55u);  // the first tick started the oldest note
    EXPECT_EQ(Q().readIndex.load(), 2);
    EXPECT_EQ(Q().writeIndex.load(), 1);
    EXPECT_EQ(Q().slots[79].frequency.load(), 300);
}

TEST_F(Tones, FlushSilencesAtOnceAndTheNextNoteStartsOnTheNextTick) {
    StartLibrary();
    appgen::Beep(440, 10);
    appgen::Beep(500, 10);
    pc::Delay(100);
    appgen::FlushNotes();
    EXPECT_EQ(Q().readIndex.load(), Q().writeIndex.load());
    appgen::QueueNote(300, 1);
    pc::Delay(200);
    EXPECT_EQ(Keys(), (Strings{"54 B8 00", "55 B8 32", "111 B8 00", "164 B8 00", "165 B8 31", "219 B8 00"}));
}

TEST_F(Tones, ARestSoundsNothingForItsLength) {
    StartLibrary();
    appgen::QueueNote(appgen::kRestFrequency, 3);
    appgen::QueueNote(440, 1);
    pc::Delay(300);
    EXPECT_EQ(Keys(), (Strings{"54 B8 00", "219 B8 00", "220 B8 32", "274 B8 00"}));
}

// Click drops what waits and plays its own tone at once.
TEST_F(Tones, ClickFlushesFirst) {
    StartLibrary();
    appgen::Beep(440, 5);
    appgen::Beep(500, 5);
    appgen::Click();
    pc::Delay(200);
    EXPECT_EQ(Keys(), (Strings{"11 B8 00", "54 B8 00", "55 B8 26", "164 B8 00"}));
}

// At the end the tick vector goes back before the sound is silenced, and the actions
// registered before run after this one.
TEST_F(Tones, TheExitActionRemovesTheHandlerThenSilences) {
    Start({});
    static Strings order;
    order.clear();
    int code = pc::machine::RunProgram([] {
        pc::AddExitAction([] { order.push_back("earlier action"); });
        appgen::StartConsole();
        appgen::Beep(440, 100);
        pc::Delay(100);
        order.push_back(appgen::Console().notes.queueActive.load() ? "active" : "inactive");
    });
    EXPECT_EQ(code, 0);
    order.push_back(appgen::Console().notes.queueActive.load() ? "active" : "inactive");
    EXPECT_EQ(order, (Strings{"active", "earlier action", "inactive"}));
    const Strings events = Events();
    const Strings tail(events.end() - 3, events.end());
    EXPECT_EQ(tail, (Strings{"timer removed", "opl B8 00", "exit 0"}));
    EXPECT_NE(pc::GetTickVector(), &appgen::TickHandler);
    pc::Delay(500);  // no tick restarts anything
    EXPECT_EQ(Events().back(), "exit 0");
}

// On the real clock the handler runs on the timer's thread while the main flow fills the
// queue past full, waits for room, merges into a waiting note and flushes.
TEST_F(Tones, TheQueueWorksAcrossTheTimerThread) {
    pc::machine::Machine& m = Start({.clock = pc::machine::ClockKind::Real});
    pc::machine::StartTimerThread(m);
    appgen::StartConsole();
    for (int i = 0; i < 82; ++i) appgen::QueueNote(i % 2 ? 200 : 100, 1);
    EXPECT_GE(pc::ElapsedMs(), 164u);  // three ticks had to start a note each to make room
    appgen::FlushNotes();
    EXPECT_EQ(Q().readIndex.load(), Q().writeIndex.load());
    const uint8_t slot = Q().writeIndex.load();
    appgen::Beep(300, 1);
    appgen::Beep(300, 1);
    while (Q().readIndex.load() == slot) pc::SpinWait();  // until the next tick starts it
    pc::machine::StopTimerThread(m);
    EXPECT_EQ(Q().readIndex.load(), Q().writeIndex.load());
    EXPECT_EQ(Q().slots[slot - 1].duration.load(), 2);
}

using test_support::Fundamental;

// A 440 Hz beep played by the queue sounds at the F-number's 437.7 Hz, from the first tick
// for nine ticks (494 ms).
TEST_F(Tones, TheQueuedNoteIsHeardAtItsPitch) {
    pc::machine::Machine& m = Start({.mixAudio = true});
    appgen::StartConsole();
    appgen::Beep(440, 9);
    pc::Delay(700);
    const uint32_t rate = m.mixer->RateHz();
    std::vector<int16_t> s(static_cast<size_t>(pc::ElapsedMs() * rate / 1000));
    m.mixer->SetStartNs(0);
    m.mixer->Render(s.data(), s.size());
    auto loud = [&](size_t from, size_t to) {
        int peak = 0;
        for (size_t i = from; i < to; ++i) peak = std::max(peak, std::abs(static_cast<int>(s[i])));
        return peak;
    };
    const size_t ms = rate / 1000;
    EXPECT_LT(loud(0, 50 * ms), 300);  // silent before the first tick
    EXPECT_GT(loud(100 * ms, 500 * ms), 3000);
    EXPECT_NEAR(Fundamental(s, rate, 100 * ms, 500 * ms), 437.7, 1.0);
}

}  // namespace
