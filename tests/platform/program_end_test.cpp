// The exit chain and the run-time error report.
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/program.h"
#include "tests/platform/machine_fixture.h"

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

TEST_F(ProgramEnd, NormalReturnGivesZero) {
    EXPECT_EQ(pc::machine::RunProgram([] {}), 0);
    EXPECT_EQ(Events(), std::vector<std::string>{"exit 0"});
}

}  // namespace
