// Long runs: the tick schedule after days and years, long gaps with interrupts held off, a whole
// slow display through the harness, and an end signal in the middle of a long fast one.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/frontends/headless/harness.h"
#include "platform/keyboard.h"
#include "platform/program.h"
#include "platform/timer.h"
#include "tests/support/files.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/pcrun.h"
#include "tests/support/scratch_directory.h"

namespace {

using pc::machine::LastTickBy;
using pc::machine::TickTimeNs;

constexpr int64_t kSecondNs = 1'000'000'000;
constexpr int64_t kDayNs = 86'400 * kSecondNs;

// Ticks due in a whole number of seconds: seconds x 1193182 / 65536, which fits 64 bits here.
int64_t TicksIn(int64_t seconds) { return seconds * 1'193'182 / 65'536; }

TEST(TickSchedule, HoldsForCenturiesAndAgreesWithItsInverse) {
    // 140738 is where n x 65536 x 10^9 leaves 64 bits; the others are a day, a year, a century.
    for (int64_t n : {int64_t{1}, int64_t{140'737}, int64_t{140'738}, TicksIn(86'400), TicksIn(365 * 86'400),
                      TicksIn(int64_t{100} * 365 * 86'400)}) {
        long double exact = static_cast<long double>(n) * 65536e9L / 1193182.0L;
        EXPECT_LE(std::fabs(static_cast<long double>(TickTimeNs(n)) - exact), 1.0L) << n;
        EXPECT_GT(TickTimeNs(n + 1), TickTimeNs(n)) << n;
        EXPECT_EQ(LastTickBy(TickTimeNs(n)), n) << n;
        EXPECT_EQ(LastTickBy(TickTimeNs(n) - 1), n - 1) << n;
        EXPECT_EQ(LastTickBy(TickTimeNs(n + 1) - 1), n) << n;
    }
    EXPECT_EQ(LastTickBy(0), 0);
}

int ticks = 0;
void CountTick() { ++ticks; }

using LongRun = MachineTest;

TEST_F(LongRun, TicksKeepTheirRateForDays) {
    ticks = 0;
    pc::SetTickVector(CountTick);
    // Three days in pauses of a minute, as a viewer left open would spend them.
    for (int minute = 0; minute < 3 * 24 * 60; ++minute) pc::Delay(60'000);
    EXPECT_EQ(ticks, TicksIn(3 * 86'400));
    ticks = 0;
    pc::Delay(10'000);
    EXPECT_EQ(ticks, TicksIn(3 * 86'400 + 10) - TicksIn(3 * 86'400));
}

TEST_F(LongRun, AGapOfYearsWithInterruptsOffGivesOneTickAndTheScheduleGoesOn) {
    ticks = 0;
    pc::SetTickVector(CountTick);
    pc::DisableInterrupts();
    pc::machine::AdvanceNs(M(), 10 * 365 * kDayNs);
    pc::EnableInterrupts();
    EXPECT_EQ(ticks, 1);  // the one latched request
    int64_t now = pc::machine::NowNs(M());
    pc::Delay(1000);
    EXPECT_EQ(ticks, 1 + LastTickBy(now + kSecondNs) - LastTickBy(now));
}

TEST_F(LongRun, TheTimerThreadJumpsAGapOfDays) {
    pc::machine::Machine& m = Reset({.clock = pc::machine::ClockKind::Real});
    m.clock.realStartNs -= 3 * kDayNs;  // the machine has been up for three days
    ticks = 0;
    pc::SetTickVector(CountTick);
    pc::machine::StartTimerThread(m);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    pc::machine::StopTimerThread(m);
    // One latched tick for the gap, then about five in 300 ms; walking the gap tick by tick
    // would give millions.
    EXPECT_GE(ticks, 1);
    EXPECT_LE(ticks, 12);
    EXPECT_GT(m.clock.nextTick, TicksIn(3 * 86'400));
}

// A program that shows a line every 75 ms for 2 h 18 min, past the point where the tick
// schedule once overflowed, then waits for a key.
void SlowLines() {
    for (int line = 0; line < 110'000; ++line) pc::Delay(75);
    for (;;) pc::KeyPressed();
}

using test_support::Slurp;

int RunPcrun(std::vector<std::string> args) { return test_support::RunPcrunHere(std::move(args), {{"slow", SlowLines}}); }

TEST(LongHarnessRun, EndsAtTheLimitAndByItselfPastTwoHours) {
    ScratchDirectory scratch;
    std::string log = scratch.Path() + "/run.log";
    EXPECT_EQ(RunPcrun({"--limit", "8000000", "--log", log, "slow"}), 124);
    EXPECT_NE(Slurp(log).find("8000000 exit 124\n"), std::string::npos) << Slurp(log);
    EXPECT_EQ(RunPcrun({"--log", log, "slow"}), 124);
    EXPECT_NE(Slurp(log).find("8255000 exit 124\n"), std::string::npos) << Slurp(log);
}

// The key prompt after a display, in any of its frames ("Press Any Key", "presS anY keY", ...).
bool ShowsKeyPrompt(std::string screen) {
    for (char& c : screen) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return screen.find("press any key to return") != std::string::npos;
}

// The viewer showing a text file of 110000 short lines at SLOW: 2 h 17 min of virtual time.
TEST(LongHarnessRun, TheViewerShowsALongFileAtSlowToItsEnd) {
    std::string pcrun = std::string(BINARY_DIR) + "/tools/pcrun/pcrun";
    if (access(pcrun.c_str(), X_OK) != 0) GTEST_SKIP() << "pcrun is not built";
    ScratchDirectory pack, out;
    {
        std::ofstream art(pack.Path() + "/LONG.ZEN", std::ios::binary);
        for (int i = 0; i < 110'000; ++i) art << "x\r\n";
    }
    auto run = [&](const std::string& options) {
        test_support::PcrunScript script;
        script.program = "morvanti";
        script.dir = pack.Path();
        script.keys = "N F1 F1 Enter";
        script.out = out.Path();
        script.options = "--no-audio " + options;
        return test_support::RunPcrun(script);
    };
    ASSERT_EQ(run("--watchdog 60 --limit 8000000"), 124) << Slurp(out.Path() + "/stderr");
    EXPECT_NE(Slurp(out.Path() + "/run.log").find("8000000 exit 124\n"), std::string::npos);
    ASSERT_EQ(run("--watchdog 60"), 124) << Slurp(out.Path() + "/stderr");
    std::string log = Slurp(out.Path() + "/run.log");
    // The display ends after 110000 pauses of 75 ms; the key prompt then waits 5 s for a key.
    ASSERT_NE(log.rfind(" exit 124\n"), std::string::npos) << log;
    int64_t endMs = std::stoll(log.substr(log.rfind('\n', log.size() - 2) + 1));
    EXPECT_GE(endMs, 110'000 * 75 + 5000);
    EXPECT_TRUE(ShowsKeyPrompt(Slurp(out.Path() + "/end.txt")));
}

// Ctrl+C while the viewer shows a long file at FAST, where it never pauses nor reads a key: the
// run ends then, through the exit chain, not when the display is over.
TEST(LongHarnessRun, AnEndSignalStopsALongFastDisplay) {
    std::string pcrun = std::string(BINARY_DIR) + "/tools/pcrun/pcrun";
    if (access(pcrun.c_str(), X_OK) != 0) GTEST_SKIP() << "pcrun is not built";
    ScratchDirectory pack, out;
    {
        std::ofstream art(pack.Path() + "/LONG.ZEN", std::ios::binary);
        for (int i = 0; i < 2'000'000; ++i) art << "x\r\n";  // a long scroll
    }
    std::string log = out.Path() + "/run.log", text = out.Path() + "/end.txt";
    pid_t pid = fork();
    if (pid == 0) {
        execl(pcrun.c_str(), "pcrun", "--no-audio", "-C", pack.Path().c_str(), "-k", "N Enter", "--log", log.c_str(),
              "--text", text.c_str(), "morvanti", static_cast<char*>(nullptr));
        _exit(127);
    }
    // The display is under way while the viewer holds the file open.
    auto showing = [pid] {
        std::error_code e;
        for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", e))
            if (std::filesystem::read_symlink(fd.path(), e).filename() == "LONG.ZEN") return true;
        return false;
    };
    for (int i = 0; i < 10'000 && !showing(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    kill(pid, SIGINT);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGINT);
    EXPECT_NE(Slurp(log).find("file open LONG.ZEN"), std::string::npos);
    EXPECT_NE(Slurp(log).find(" exit 130\n"), std::string::npos);
    EXPECT_FALSE(ShowsKeyPrompt(Slurp(text))) << "the display ran to its end";
}

}  // namespace
