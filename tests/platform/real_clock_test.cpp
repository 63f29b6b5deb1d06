// The real clock while a program waits for a key: its polls and short pauses run ahead of real
// time and are slept off together, so what it shows or sounds next still comes at its time,
// no pause is cut short by a key, and a key or an end still ends the wait at once.
#include <chrono>
#include <functional>
#include <thread>

#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/palette.h"
#include "platform/ports.h"
#include "platform/speaker.h"
#include "platform/timer.h"
#include "platform/video.h"
#include "tests/support/machine_fixture.h"

namespace {

constexpr int64_t kMs = 1'000'000;

class RealClock : public MachineTest {
protected:
    void SetUp() override { Reset({.clock = pc::machine::ClockKind::Real}); }
    void TearDown() override {
        if (typist.joinable()) typist.join();
    }

    // Types a key from another thread, as a front end does, after `ms` of real time.
    void TypeAfter(int ms) {
        typist = std::thread([ms] {
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            pc::machine::PushKey(pc::machine::TheMachine(), 'k', 37);
        });
    }

    int64_t Now() { return pc::machine::NowNs(M()); }

    std::thread typist;
};

// Twenty turns of a poll and a 10 ms pause, as the viewer's key prompt waits: 200 ms of the
// program's time, less than one waiting step, so none of it is slept until what follows.
void PollsAndPauses() {
    for (int i = 0; i < 20; ++i) {
        pc::KeyPressed();
        pc::Delay(10);
    }
}

TEST_F(RealClock, WhatFollowsPollsAndPausesComesAfterThem) {
    struct Case {
        const char* name;
        std::function<void()> next;
    } cases[] = {
        {"a character written", [] { pc::WriteChar('x'); }},
        {"a cell poked", [] { pc::PokeByte(0xB800, 0, 'x'); }},
        {"a mode set", [] { pc::BiosSetMode(3); }},
        {"a port read", [] { pc::InPort(pc::kInputStatus1); }},
        {"the speaker", [] { pc::Sound(440); }},
        {"the clock read", [] { pc::ElapsedMs(); }},
        {"interrupts held off", [] {
             pc::DisableInterrupts();
             pc::EnableInterrupts();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset({.clock = pc::machine::ClockKind::Real});
        int64_t start = Now();
        PollsAndPauses();
        c.next();
        EXPECT_GE(Now() - start, 200 * kMs);
    }
}

TEST_F(RealClock, AClickLastsItsTwoMillisecondsAfterPolls) {
    // Busy time left from polls is slept before the tone, not inside it.
    for (int i = 0; i < 1800; ++i) pc::KeyPressed();  // 9 ms
    int64_t on = 0;
    M().hooks.logLine = [&](std::string_view line) {
        if (line.find("speaker on") != std::string_view::npos) on = Now();
    };
    int64_t start = Now();
    pc::Sound(100);
    pc::Delay(2);
    pc::NoSound();
    EXPECT_GE(on - start, 9 * kMs);
    EXPECT_GE(Now() - on, 2 * kMs);
}

// 300 ms of pauses, more than a waiting step, with a key waiting all along: the step's sleep
// ends early only for a key that a poll would have seen.
TEST_F(RealClock, AKeyTypedAheadCutsNoPause) {
    pc::machine::PushKey(M(), 'a', 30);
    struct Case {
        const char* name;
        std::function<void()> wait;
    } cases[] = {
        {"a long pause after a poll", [] {
             pc::KeyPressed();
             pc::Delay(300);
         }},
        {"short pauses in a row", [] {
             for (int i = 0; i < 30; ++i) pc::Delay(10);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int64_t start = Now();
        c.wait();
        pc::ElapsedMs();
        EXPECT_GE(Now() - start, 300 * kMs);
    }
}

TEST_F(RealClock, AKeyEndsTheWaitAtOnce) {
    struct Case {
        const char* name;
        void (*wait)();
    } cases[] = {
        {"a key loop", [] {
             while (!pc::KeyPressed()) {
             }
         }},
        {"polls and short pauses", [] {
             while (!pc::KeyPressed()) pc::Delay(10);
         }},
        {"a key read", [] { pc::ReadKey(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset({.clock = pc::machine::ClockKind::Real});
        int64_t start = Now();
        TypeAfter(50);
        c.wait();
        // A waiting step is 250 ms: the key ended the sleep, not the step.
        int64_t waited = Now() - start;
        EXPECT_GE(waited, 50 * kMs);
        EXPECT_LT(waited, 200 * kMs);
        typist.join();
        while (pc::KeyPressed()) pc::ReadKey();
    }
}

TEST_F(RealClock, AnEndAskedForEndsAKeyRead) {
    pc::machine::Machine& m = M();
    std::thread asker([&m] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        pc::machine::RequestEnd(m, 7);
    });
    int code = pc::machine::RunProgram([] {
        for (;;) pc::ReadKey();
    });
    asker.join();
    EXPECT_EQ(code, 7);
}

// A front end that draws on the program's flow as it rests is told once a rest, and only when
// the screen changed since it last looked; a tick handler's pause never tells it.
TEST_F(RealClock, TheProgramsFlowIsToldOfAChangeAsItGoesToRest) {
    struct Case {
        const char* name;
        std::function<void()> run;
        int told;
    } cases[] = {
        {"a change, then a pause", [] {
             pc::WriteChar('x');
             pc::Delay(20);
         }, 1},
        {"a change, polls and a pause, twice (the spinner)", [] {
             for (int turn = 0; turn < 2; ++turn) {
                 pc::PokeByte(0xB800, 0, static_cast<uint8_t>(16 + turn));
                 for (int i = 0; i < 1000; ++i) pc::KeyPressed();
                 pc::Delay(15);
             }
         }, 2},
        {"a change, then short pauses past a waiting step", [] {
             pc::WriteChar('x');
             for (int i = 0; i < 30; ++i) pc::Delay(10);
             pc::ElapsedMs();
         }, 1},
        {"a change, then a key read", [this] {
             pc::WriteChar('x');
             TypeAfter(30);
             pc::ReadKey();
         }, 1},
        {"pauses with nothing changed", [] {
             pc::Delay(20);
             pc::Delay(20);
         }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset({.clock = pc::machine::ClockKind::Real});
        pc::machine::Machine& m = M();
        m.changed.store(false);
        int told = 0;
        m.hooks.programRests = [&] {
            EXPECT_TRUE(m.changed.load());
            m.changed.store(false);  // it looked
            ++told;
        };
        c.run();
        if (typist.joinable()) typist.join();
        EXPECT_EQ(told, c.told);
        m.hooks.programRests = nullptr;
    }
}

int restsTold = 0;
void ChangeAndPauseInATick() {
    pc::PokeByte(0xB800, 0, 'x');
    pc::Delay(1);
}

TEST_F(RealClock, ATickHandlersPauseIsNoRestOfTheProgram) {
    pc::machine::Machine& m = M();
    restsTold = 0;
    m.hooks.programRests = [] { ++restsTold; };
    pc::machine::StartTimerThread(m);
    pc::TickHandler bios = pc::GetTickVector();
    pc::SetTickVector(ChangeAndPauseInATick);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    pc::SetTickVector(bios);
    pc::machine::StopTimerThread(m);
    m.hooks.programRests = nullptr;
    EXPECT_EQ(restsTold, 0);
}

int ticks = 0;
pc::TickHandler previous = nullptr;
void CountTick() {
    ++ticks;
    previous();
}

TEST_F(RealClock, TicksStartWhenAHandlerIsInstalledOnAThreadThatRested) {
    pc::machine::Machine& m = M();
    pc::machine::StartTimerThread(m);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the BIOS's vector only
    ticks = 0;
    previous = pc::GetTickVector();
    pc::SetTickVector(CountTick);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    pc::SetTickVector(previous);
    pc::machine::StopTimerThread(m);
    // About five ticks in 300 ms, from the first one due after the handler came.
    EXPECT_GE(ticks, 3);
    EXPECT_LE(ticks, 7);
}

}  // namespace
