// The keyboard buffer, the FM card's timers and the tick interrupt.
#include <atomic>
#include <chrono>
#include <sstream>
#include <thread>

#include "platform/keyboard.h"
#include "platform/machine/mixer.h"
#include "platform/opl.h"
#include "platform/palette.h"
#include "platform/speaker.h"
#include "platform/timer.h"
#include "tests/platform/machine_fixture.h"

namespace {

using Devices = MachineTest;

TEST_F(Devices, ExtendedKeysComeAsZeroThenScanCode) {
    pc::machine::PushKey(M(), 'a', 30);
    pc::machine::PushKey(M(), 0, pc::scan::kF1);
    pc::machine::PushKey(M(), 13, 28);
    EXPECT_TRUE(pc::KeyPressed());
    EXPECT_EQ(pc::ReadKey(), 'a');
    EXPECT_EQ(pc::ReadKey(), 0);
    EXPECT_TRUE(pc::KeyPressed());  // the scan code half still waits
    EXPECT_EQ(pc::ReadKey(), pc::scan::kF1);
    EXPECT_EQ(pc::ReadKey(), 13);
    EXPECT_FALSE(pc::KeyPressed());
}

TEST_F(Devices, FullBufferDropsKeysAndEmptyPollsAndPortReadsCostTime) {
    for (int i = 0; i < 20; ++i) pc::machine::PushKey(M(), static_cast<uint8_t>('A' + i), 0);
    int count = 0;
    while (pc::KeyPressed()) {
        pc::ReadKey();
        ++count;
    }
    EXPECT_EQ(count, 15);
    int64_t before = pc::machine::NowNs(M());
    for (int i = 0; i < 1000; ++i) pc::KeyPressed();
    EXPECT_EQ(pc::machine::NowNs(M()) - before, 1000 * pc::machine::kEmptyPollCostNs);
    // A read on the bus takes a microsecond, whatever answers it.
    before = pc::machine::NowNs(M());
    for (uint16_t port : {pc::kOplAddress, uint16_t{0x3C8}, uint16_t{0x2F8}}) pc::InPort(port);
    EXPECT_EQ(pc::machine::NowNs(M()) - before, 3 * pc::machine::kPortReadCostNs);
}

// The card test of the generator: the status masked with E0h is 00h after the reset and C0h
// once timer 1 has run out.
bool DetectFmCard() {
    auto write = [](uint8_t reg, uint8_t value) {
        pc::OutPort(pc::kOplAddress, reg);
        for (int i = 0; i < 6; ++i) pc::InPort(pc::kOplAddress);
        pc::OutPort(pc::kOplData, value);
        for (int i = 0; i < 35; ++i) pc::InPort(pc::kOplAddress);
    };
    write(0x04, 0x60);
    write(0x04, 0x80);
    uint8_t s1 = pc::InPort(pc::kOplAddress);
    write(0x02, 0xFF);
    write(0x04, 0x21);
    pc::Delay(1);
    uint8_t s2 = pc::InPort(pc::kOplAddress);
    write(0x04, 0x60);
    write(0x04, 0x80);
    return (s1 & 0xE0) == 0 && (s2 & 0xE0) == 0xC0;
}

TEST_F(Devices, FmCardIsFoundOnlyWhenPresent) {
    EXPECT_TRUE(DetectFmCard());
    Reset({.hasAdlib = false});
    EXPECT_FALSE(DetectFmCard());
    EXPECT_TRUE(Events().empty());  // nothing answered the writes
}

TEST_F(Devices, FmTimerTwoAndTheFlagReset) {
    pc::OutPort(pc::kOplAddress, 3);
    pc::OutPort(pc::kOplData, 0xFE);  // two counts of 320 us
    pc::OutPort(pc::kOplAddress, 4);
    pc::OutPort(pc::kOplData, 0x02);
    pc::machine::AdvanceNs(M(), 600'000);
    EXPECT_EQ(pc::InPort(pc::kOplAddress) & 0xE0, 0x00);
    pc::machine::AdvanceNs(M(), 100'000);
    EXPECT_EQ(pc::InPort(pc::kOplAddress) & 0xE0, 0xA0);
    pc::OutPort(pc::kOplData, 0x80);
    pc::OutPort(pc::kOplAddress, 4);
    pc::OutPort(pc::kOplData, 0x80);
    EXPECT_EQ(pc::InPort(pc::kOplAddress) & 0xE0, 0x00);
}

int ticks = 0;
pc::TickHandler previous = nullptr;
void CountingHandler() {
    ++ticks;
    previous();
}

TEST_F(Devices, TickHandlerRunsAtEighteenPointTwoHertz) {
    ticks = 0;
    previous = pc::GetTickVector();
    pc::SetTickVector(CountingHandler);
    pc::Delay(10'000);
    EXPECT_EQ(ticks, 182);  // 10 s x 1193182 / 65536
    pc::DisableInterrupts();
    pc::Delay(1000);
    EXPECT_EQ(ticks, 182);  // held off ...
    pc::EnableInterrupts();
    EXPECT_EQ(ticks, 183);  // ... and one latched tick delivered when allowed again
    pc::Delay(1000);
    EXPECT_EQ(ticks, 201);
    pc::SetTickVector(previous);
    pc::Delay(1000);
    EXPECT_EQ(ticks, 201);
    EXPECT_EQ(Events(), (std::vector<std::string>{"timer installed", "timer removed"}));
}

std::atomic<bool> tickSeen{false};
pc::TickHandler spinPrevious = nullptr;
void FlagHandler() {
    tickSeen.store(true);
    spinPrevious();
}

// A loop that waits for the tick handler to change memory ends, on both clocks, whether it
// spins with SpinWait or polls a port (the FM card's status, as its write delays do).
TEST_F(Devices, ALoopWaitingForTheTickHandlerEnds) {
    struct Form {
        const char* name;
        void (*pass)();
    } forms[] = {{"SpinWait", [] { pc::SpinWait(); }}, {"port", [] { pc::InPort(pc::kOplAddress); }}};
    for (auto clock : {pc::machine::ClockKind::Virtual, pc::machine::ClockKind::Real}) {
        for (const Form& form : forms) {
            const bool real = clock == pc::machine::ClockKind::Real;
            pc::machine::Machine& m = Reset({.clock = clock});
            pc::machine::StartTimerThread(m);
            tickSeen.store(false);
            spinPrevious = pc::GetTickVector();
            pc::SetTickVector(FlagHandler);
            uint64_t passes = 0;
            while (!tickSeen.load()) {
                form.pass();
                ++passes;
            }
            pc::SetTickVector(spinPrevious);
            pc::machine::StopTimerThread(m);
            EXPECT_GT(passes, 0u) << form.name;
            // A pass takes a microsecond; the first tick falls at 54925.5 us, in pass 54926.
            if (!real) EXPECT_EQ(passes, 54'926u) << form.name;
            else EXPECT_GE(pc::ElapsedMs(), 54u) << form.name;
        }
    }
}

// What the generator's tick handler does on the timer's thread: silence the devices, write the
// FM card with its status reads, look at the keyboard, log.
std::atomic<int> busyTicks{0};
pc::TickHandler busyPrevious = nullptr;
void BusyHandler() {
    pc::NoSound();
    pc::OutPort(pc::kOplAddress, 0xB8);
    for (int i = 0; i < 6; ++i) pc::InPort(pc::kOplAddress);
    pc::OutPort(pc::kOplData, 0x00);
    pc::KeyPressed();
    pc::LogEvent("tick", std::to_string(busyTicks.fetch_add(1) + 1));
    busyPrevious();
}

// On the real clock the tick handler runs on the timer's thread while the program sounds tones,
// writes the card and the palette, and reads keys typed from a third thread, and a fourth
// renders the sound. Every key arrives, and the log is whole lines in the order of their times.
TEST_F(Devices, TheTickThreadSharesTheDevicesWithTheProgram) {
    pc::machine::Machine& m = Reset({.clock = pc::machine::ClockKind::Real, .mixAudio = true});
    std::atomic<bool> done{false};
    std::thread sound([&] {
        std::vector<int16_t> block(256);
        while (!done.load()) {
            m.mixer->Render(block.data(), block.size());
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    constexpr int kKeys = 20;
    std::thread typist([&] {
        for (int i = 0; i < kKeys; ++i) {
            pc::machine::PushKey(m, static_cast<uint8_t>('a' + i), 30);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    busyTicks.store(0);
    busyPrevious = pc::GetTickVector();
    pc::SetTickVector(BusyHandler);
    pc::machine::StartTimerThread(m);
    std::string keys;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    auto going = [&] {
        return (busyTicks.load() < 4 || keys.size() < kKeys) && std::chrono::steady_clock::now() < deadline;
    };
    for (int pass = 0; going(); ++pass) {
        pc::Sound(static_cast<uint32_t>(400 + pass % 100));
        pc::OutPort(pc::kOplAddress, 0xA8);
        for (int i = 0; i < 6; ++i) pc::InPort(pc::kOplAddress);
        pc::OutPort(pc::kOplData, static_cast<uint8_t>(pass));
        pc::OutPort(pc::kDacWriteIndex, 0);
        for (int i = 0; i < 3; ++i) pc::OutPort(pc::kDacData, static_cast<uint8_t>(pass));
        while (pc::KeyPressed()) keys += static_cast<char>(pc::ReadKey());
        pc::NoSound();
    }
    pc::machine::StopTimerThread(m);
    pc::SetTickVector(busyPrevious);
    typist.join();
    done.store(true);
    sound.join();

    EXPECT_EQ(keys, "abcdefghijklmnopqrst");
    EXPECT_GE(busyTicks.load(), 4);
    int64_t last = 0;
    int ticksLogged = 0;
    for (const std::string& line : log) {
        std::istringstream in(line);
        int64_t ms = -1;
        std::string kind, details;
        in >> ms >> kind >> std::ws;
        std::getline(in, details);
        EXPECT_GE(ms, last) << line;
        last = ms;
        if (kind == "tick") EXPECT_EQ(details, std::to_string(++ticksLogged)) << line;
        else if (kind == "speaker") EXPECT_TRUE(details == "off" || details.rfind("on 4", 0) == 0) << line;
        else if (kind != "opl" && kind != "dac" && kind != "timer") ADD_FAILURE() << line;
    }
    EXPECT_EQ(ticksLogged, busyTicks.load());
}

TEST_F(Devices, SpeakerEventsAreLoggedWithTheirTimes) {
    pc::Sound(660);
    pc::Delay(100);
    pc::NoSound();
    EXPECT_EQ(log, (std::vector<std::string>{"0 speaker on 660", "100 speaker off"}));
}

}  // namespace
