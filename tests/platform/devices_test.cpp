// The keyboard buffer, the FM card's timers and the tick interrupt.
#include <atomic>

#include "platform/keyboard.h"
#include "platform/opl.h"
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

TEST_F(Devices, FullBufferDropsKeysAndEmptyPollsCostTime) {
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

// A loop that waits for the tick handler to change memory ends, on both clocks.
TEST_F(Devices, SpinWaitLetsTheTickHandlerRun) {
    for (auto clock : {pc::machine::ClockKind::Virtual, pc::machine::ClockKind::Real}) {
        pc::machine::Machine& m = Reset({.clock = clock});
        pc::machine::StartTimerThread(m);
        tickSeen.store(false);
        spinPrevious = pc::GetTickVector();
        pc::SetTickVector(FlagHandler);
        uint64_t passes = 0;
        while (!tickSeen.load()) {
            pc::SpinWait();
            ++passes;
        }
        pc::SetTickVector(spinPrevious);
        pc::machine::StopTimerThread(m);
        EXPECT_GT(passes, 0u);
        if (clock == pc::machine::ClockKind::Virtual) {
            EXPECT_EQ(pc::ElapsedMs(), 54u);  // the first tick falls at 54.9 ms
        }
    }
}

TEST_F(Devices, SpeakerEventsAreLoggedWithTheirTimes) {
    pc::Sound(660);
    pc::Delay(100);
    pc::NoSound();
    EXPECT_EQ(log, (std::vector<std::string>{"0 speaker on 660", "100 speaker off"}));
}

}  // namespace
