// The exit chain, the run-time error report and end requests.
#include <atomic>
#include <chrono>
#include <thread>

#include "platform/console.h"
#include "platform/dos.h"
#include "platform/ports.h"
#include "platform/program.h"
#include "platform/timer.h"
#include "platform/video.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/scratch_directory.h"

namespace {

using ProgramEnd = MachineTest;

std::vector<std::string> order;

TEST_F(ProgramEnd, ExitChainRunsNewestFirstOnARunTimeError) {
    order.clear();
    int code = pc::machine::RunProgram([] {
        pc::AddExitAction([] { order.push_back("first"); });
        pc::AddExitAction([] { order.push_back("second"); });
        pc::GotoXY(1, 5);
        pc::TextFile f;
        pc::Reset(f, "NOSUCH.TXT");  // ends the program with error 2
        order.push_back("not reached");
    });
    EXPECT_EQ(code, 2);
    EXPECT_EQ(order, (std::vector<std::string>{"second", "first"}));
    EXPECT_EQ(Row(5).substr(0, 17), "Runtime error 2 a");
    EXPECT_NE(Row(5).find(" at "), std::string::npos);
    EXPECT_EQ(Row(5).find('.'), Row(5).find_last_not_of(' '));
    EXPECT_EQ(Events().back(), "exit 2");
}

TEST_F(ProgramEnd, ExitChainRunsOnHaltAndOnARequestedEnd) {
    order.clear();
    EXPECT_EQ(pc::machine::RunProgram([] {
                  pc::AddExitAction([] { order.push_back("halt"); });
                  pc::Halt(7);
              }),
              7);
    EXPECT_EQ(order, std::vector<std::string>{"halt"});

    order.clear();
    EXPECT_EQ(pc::machine::RunProgram([] {
                  pc::AddExitAction([] { order.push_back("closed"); });
                  pc::machine::RequestEnd(0);
                  pc::Delay(10);  // the next service call ends the program
                  order.push_back("not reached");
              }),
              0);
    EXPECT_EQ(order, std::vector<std::string>{"closed"});
}

// A program busy in one service, never pausing nor reading a key, ends at its next call once an
// end is asked for from another thread (a closed window, a signal). Each busy loop gives up
// after two seconds, so that a service that does not check fails the test instead of hanging it.
std::atomic<bool> busy{false};
const uint8_t blankScreen[pc::kScreenBytes] = {};
pc::ProgramMain busyMain = nullptr;

template <typename Service>
void BusyWith(Service service) {
    busy = true;
    auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < giveUp)
        for (int i = 0; i < 1000; ++i) service();
}

TEST_F(ProgramEnd, ABusyProgramEndsAtItsNextServiceCall) {
    struct Case {
        const char* name;
        pc::ProgramMain main;
    } cases[] = {
        {"WriteChar", [] { BusyWith([] { pc::WriteChar('x'); }); }},
        {"GotoXY", [] { BusyWith([] { pc::GotoXY(3, 4); }); }},
        {"ClearScreen", [] { BusyWith([] { pc::ClearScreen(); }); }},
        {"CopyToScreen", [] { BusyWith([] { pc::CopyToScreen(blankScreen); }); }},
        {"InPort", [] { BusyWith([] { pc::InPort(0x3C8); }); }},
        {"OutPort", [] { BusyWith([] { pc::OutPort(0x3C9, 0); }); }},
        {"PokeByte", [] { BusyWith([] { pc::PokeByte(0xB800, 0, 'x'); }); }},
        {"MoveToMemory", [] { BusyWith([] { pc::MoveToMemory(0xA000, 0, blankScreen, 320); }); }},
    };
    for (const Case& c : cases) {
        Reset({});
        busy = false;
        order.clear();
        std::thread closer([] {
            while (!busy) std::this_thread::yield();
            pc::machine::RequestEnd(pc::machine::TheMachine(), 9);
        });
        busyMain = c.main;
        int code = pc::machine::RunProgram([] {
            pc::AddExitAction([] { order.push_back("exit chain"); });
            busyMain();
        });
        closer.join();
        EXPECT_EQ(code, 9) << c.name;
        EXPECT_EQ(order, std::vector<std::string>{"exit chain"}) << c.name;
    }
}

// A tick handler is not the program: an end asked for while it runs is taken when it returns.
std::vector<std::string> handlerSteps;
void EndingTickHandler() {
    pc::machine::RequestEnd(12);
    pc::OutPort(0x3C8, 0);
    handlerSteps.push_back("handler done");
}

TEST_F(ProgramEnd, AnEndAskedForInATickHandlerIsTakenAfterIt) {
    handlerSteps.clear();
    EXPECT_EQ(pc::machine::RunProgram([] {
                  pc::SetTickVector(EndingTickHandler);
                  pc::Delay(100);
                  handlerSteps.push_back("not reached");
              }),
              12);
    EXPECT_EQ(handlerSteps, std::vector<std::string>{"handler done"});
}

// An end taken with interrupts held off gives the tick back: the exit chain sees ticks, and a
// timer thread is never locked out for good.
int ticksSeen = 0;
TEST_F(ProgramEnd, AnEndWithInterruptsHeldOffLetsTheTickIn) {
    ticksSeen = 0;
    EXPECT_EQ(pc::machine::RunProgram([] {
                  pc::SetTickVector([] { ++ticksSeen; });
                  pc::AddExitAction([] { pc::Delay(1000); });
                  pc::DisableInterrupts();
                  pc::Halt(3);
              }),
              3);
    EXPECT_EQ(ticksSeen, 18);
    EXPECT_EQ(M().timer.disableDepth, 0);
}

// A service called when no machine was made is the caller's fault (a test without its set-up):
// the process ends and says why, rather than running on a fresh machine of its own.
TEST(NoMachineDeathTest, AServiceEndsTheProcessWithAMessage) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            pc::machine::DropMachine();
            pc::ElapsedMs();
        },
        "a service was called with no machine made");
}

TEST_F(ProgramEnd, NormalReturnGivesZero) {
    EXPECT_EQ(pc::machine::RunProgram([] {}), 0);
    EXPECT_EQ(Events(), std::vector<std::string>{"exit 0"});
}

}  // namespace

namespace {

TEST_F(ProgramEnd, TheWordsAfterARunTimeErrorSayWhatItMeansAndWhichFileFailed) {
    ScratchDirectory here{true};
    struct Case {
        const char* name;
        pc::ProgramMain main;
        std::string words;
    } cases[] = {
        {"a file that is not there",
         [] {
             pc::TextFile f;
             pc::Reset(f, "NOSUCH.TXT");
         },
         "run-time error 2: the file NOSUCH.TXT was not found"},
        {"a name with a control byte",
         [] {
             pc::TextFile f;
             pc::Rewrite(f, "A\x1b" "B.TXT");
         },
         "run-time error 3: the path of A\u2190B.TXT was not found"},  // ESC as its glyph, ←
        {"a failure the program answered, then another error",
         [] {
             pc::TextFile f;
             if (pc::TryReset(f, "NOSUCH.TXT") == 0) return;
             pc::RunError(203);
         },
         "run-time error 203: heap overflow: the memory asked for was not there"},
        {"a failure of the same number, answered, then a file that opened",
         [] {
             pc::TextFile f;
             if (pc::TryReset(f, "NOSUCH.TXT") == 0) return;
             pc::Rewrite(f, "MADE.TXT");
             pc::RunError(2);
         },
         "run-time error 2: file not found"},
        {"a normal end", [] {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pc::machine::Machine& m = Reset({});
        pc::machine::RunProgram(c.main);
        EXPECT_EQ(pc::machine::RunErrorExplanation(m), c.words);
    }
}

}  // namespace
