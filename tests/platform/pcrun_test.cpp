// The harness: script tokens, the moments keys are typed, dumps, the end of a run, the watchdog,
// end signals, the escapes of the event log and the descriptors an outside program gets.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "platform/console.h"
#include "platform/dos.h"
#include "platform/frontends/headless/harness.h"
#include "platform/frontends/headless/script.h"
#include "platform/keyboard.h"
#include "platform/program.h"
#include "platform/timer.h"
#include "platform/video.h"
#include "tests/support/files.h"
#include "tests/support/pcrun.h"
#include "tests/support/scratch_directory.h"

namespace {

// Echoes keys and logs when it read them; Esc ends it with exit code 3. It starts with a
// one-second pause, so keys given with +N arrive as type-ahead. With dropAhead it drops the
// keys already waiting after each one it read, writing a '!' for each.
void Echo(bool dropAhead) {
    pc::Write("ready");
    pc::Delay(1000);
    for (;;) {
        if (!pc::KeyPressed()) continue;
        uint8_t key = pc::ReadKey();
        std::string text = key ? std::to_string(key) : "0:" + std::to_string(pc::ReadKey());
        pc::LogEvent("key", text);
        pc::Write(" " + text);
        if (key == 27) pc::Halt(3);
        while (dropAhead && pc::KeyPressed()) {
            pc::ReadKey();
            pc::Write("!");
        }
    }
}
void EchoProgram() { Echo(false); }
void DropAheadProgram() { Echo(true); }

// Pauses, drops every key waiting, then echoes keys as EchoProgram does.
void FlushProgram() {
    pc::Delay(1000);
    int dropped = 0;
    while (pc::KeyPressed()) {
        pc::ReadKey();
        ++dropped;
    }
    pc::LogEvent("dropped", std::to_string(dropped));
    for (;;) {
        uint8_t key = pc::ReadKey();
        pc::LogEvent("key", std::to_string(key));
        if (key == 27) pc::Halt(3);
    }
}

void IdleProgram() {
    for (;;) pc::KeyPressed();
}

// Its exit chain pauses: past the limit, time must still pass for it.
void LingerProgram() {
    pc::AddExitAction([] {
        pc::Delay(1000);
        pc::LogEvent("linger", "done");
    });
    for (;;) pc::Delay(100);
}

// Busy writing text memory, which costs no virtual time: no limit or idle end reaches it, but
// every write looks for an end request. It leaves a file when it starts and another from its
// exit chain.
void SpinProgram() {
    pc::AddExitAction([] { std::ofstream("EXITED"); });
    std::ofstream("STARTED");
    for (uint8_t n = 0;; ++n) pc::PokeByte(0xB800, 0, n);
}

// Stuck without calling any service: only the watchdog's hard stop ends it.
void StuckProgram() {
    for (;;) asm volatile("");
}

void OddNameProgram() { pc::LogEvent("file", "open A\x1b[2J\\B\xe9.ZEN"); }

// Runs an outside program that lists the descriptors it was given.
void OutsideProgram() { pc::Exec("FDS.SH", ""); }

void DateProgram() {
    pc::Date d = pc::GetDate();
    pc::LogEvent("date", std::to_string(d.year) + " " + std::to_string(d.month) + " " + std::to_string(d.day) +
                             " " + std::to_string(d.dayOfWeek));
}

void SleepProgram() {
    for (;;) pc::Delay(60'000);
}

const std::vector<pc::headless::ProgramEntry> kPrograms = {
    {"echo", EchoProgram},       {"dropahead", DropAheadProgram}, {"idle", IdleProgram},  {"flush", FlushProgram},
    {"linger", LingerProgram},   {"oddname", OddNameProgram}, {"outside", OutsideProgram}, {"date", DateProgram},
    {"sleep", SleepProgram},     {"spin", SpinProgram},       {"stuck", StuckProgram}};

using test_support::Slurp;

int RunPcrun(std::vector<std::string> args) { return test_support::RunPcrunHere(std::move(args), kPrograms); }

class Pcrun : public ::testing::Test {
protected:
    ScratchDirectory scratch;
    const std::string dir = scratch.Path();
};

TEST_F(Pcrun, UsageErrorsNameTheCulpritOnOneLine) {
    struct Case {
        std::vector<std::string> args;
        std::string named;
    } cases[] = {
        {{"--frobnicate", "echo"}, "'--frobnicate'"},
        {{"-k", "F1 Fnord", "echo"}, "'Fnord'"},
        {{"-k", "Ctrl+1", "echo"}, "'Ctrl+1'"},
        {{"nosuchprogram"}, "'nosuchprogram'"},
        {{"--limit", "soon", "echo"}, "'soon'"},
        {{"--watchdog", "-3", "echo"}, "'-3'"},
        {{"--limit", "+5", "echo"}, "'+5'"},
        {{"--limit", "99999999999999999999", "echo"}, "'99999999999999999999'"},
        {{"--vram", "255", "echo"}, "'255'"},
        {{"--vram", "1025", "echo"}, "'1025'"},
        {{"--disk-full-after", " 7", "echo"}, "' 7'"},
        {{"--fail-file-op", "write:0", "echo"}, "'write:0'"},
        {{"--fail-file-op", "write:1:256", "echo"}, "'write:1:256'"},
        {{"-k"}, "-k"},
        {{"--date"}, "--date"},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        int status = RunPcrun(c.args);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, 2) << c.named;
        EXPECT_NE(err.find(c.named), std::string::npos) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
}

// An output that could not be made, for want of a writable directory or because a directory
// holds its name, is a usage error before the run, naming its option and path; nothing is made,
// not even the outputs that could be. A refused place leaves no log behind either, and a write
// that fails only at the end keeps its line and the program's status.
TEST_F(Pcrun, OutputsThatCannotBeMadeAreRefusedBeforeTheRun) {
    ASSERT_TRUE(test_support::WriteFile(dir + "/plain", "x"));
    ASSERT_EQ(mkdir((dir + "/s.png").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((dir + "/locked").c_str(), 0555), 0);
    const std::string missing = dir + "/missing", log = dir + "/run.log";
    struct Case {
        std::vector<std::string> args;
        std::string line;
    };
    std::vector<Case> cases = {
        {{"--text", missing + "/end.txt", "--log", log},
         "option --text: cannot write " + missing + "/end.txt: " + missing + ": No such file or directory"},
        {{"--attr", dir + "/plain/end.attr"},
         "option --attr: cannot write " + dir + "/plain/end.attr: " + dir + "/plain: Not a directory"},
        {{"--png", dir}, "option --png: cannot write " + dir + ": Is a directory"},
        {{"--log", missing + "/run.log"},
         "option --log: cannot write " + missing + "/run.log: " + missing + ": No such file or directory"},
        {{"--wav", missing + "/end.wav"},
         "option --wav: cannot write " + missing + "/end.wav: " + missing + ": No such file or directory"},
        {{"-k", "snap:s", "--text", dir + "/end.txt"},
         "option -k: cannot write " + dir + "/s.png for snap:s: Is a directory"},
    };
    if (geteuid() != 0)  // the superuser writes anywhere
        cases.push_back({{"--text", dir + "/locked/end.txt"},
                         "option --text: cannot write " + dir + "/locked/end.txt: " + dir + "/locked: Permission denied"});
    const std::string before = test_support::Inventory(dir);
    for (Case& c : cases) {
        c.args.insert(c.args.end(), {"-k", "Esc", "echo"});
        testing::internal::CaptureStderr();
        int status = RunPcrun(c.args);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, 2) << c.line;
        EXPECT_EQ(err, "pcrun: " + c.line + "\n");
        EXPECT_EQ(test_support::Inventory(dir), before) << c.line;
    }

    testing::internal::CaptureStderr();
    EXPECT_NE(RunPcrun({"--log", log, "echo", missing}), 0);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(test_support::Inventory(dir), before) << "a refused place leaves no log";

    testing::internal::CaptureStderr();
    EXPECT_EQ(RunPcrun({"--text", "/dev/full", "date"}), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "pcrun: cannot write /dev/full: No space left on device\n");
}

// Only a day of the calendar within the years a DOS date holds; the day of the week comes with it.
TEST_F(Pcrun, TheDateIsADayOfTheCalendarThatDosHolds) {
    struct Case {
        const char* given;
        const char* seen;  // year, month, day, day of the week (0 Sunday); null: refused
    } cases[] = {
        {"1994-03-07", "1994 3 7 1"},  {"1980-01-01", "1980 1 1 2"}, {"2107-12-31", "2107 12 31 6"},
        {"2000-02-29", "2000 2 29 2"}, {"1996-6-14", "1996 6 14 5"}, {"0000-01-01", nullptr},
        {"1979-12-31", nullptr},       {"2108-01-01", nullptr},      {"2024-02-30", nullptr},
        {"2100-02-29", nullptr},       {"2023-02-29", nullptr},      {"1994-04-31", nullptr},
        {"1994-13-01", nullptr},       {"1994-00-10", nullptr},      {"1994-03-00", nullptr},
        {"1994-03-07x", nullptr},      {"1994-03-07-1", nullptr},    {"1994-003-07", nullptr},
        {"94-03-07", nullptr},         {"+1994-03-07", nullptr},     {"1994/03/07", nullptr},
        {"1994-03", nullptr},          {"", nullptr},
    };
    std::string log = dir + "/run.log";
    for (const Case& c : cases) {
        std::remove(log.c_str());
        testing::internal::CaptureStderr();
        int status = RunPcrun({"--date", c.given, "--log", log, "date"});
        std::string err = testing::internal::GetCapturedStderr();
        if (c.seen) {
            EXPECT_EQ(status, 0) << c.given << ": " << err;
            EXPECT_EQ(Slurp(log), std::string("0 date ") + c.seen + "\n0 exit 0\n") << c.given;
        } else {
            EXPECT_EQ(status, 2) << c.given;
            EXPECT_NE(err.find("option --date needs a date YYYY-MM-DD from 1980-01-01 to 2107-12-31, not '" +
                               std::string(c.given) + "'"),
                      std::string::npos)
                << err;
            EXPECT_EQ(access(log.c_str(), F_OK), -1) << c.given << ": refused before the run";
        }
    }
}

// Found by the fuzzer: an overlong form (C0 A2) in quoted text was taken for the character
// it spells, so a script could type a quote there. A sequence broken after its second byte
// also lost that byte; each byte of a broken sequence stands for itself.
TEST(Script, QuotedTextTakesOnlyWellFormedUtf8) {
    struct Case {
        const char* name;
        std::string script;
        std::vector<uint8_t> characters;  // none: refused
    } cases[] = {
        {"two bytes", "\"\xC3\xA9\"", {130}},
        {"three bytes", "\"\xE2\x96\x88\"", {219}},
        {"an overlong quote", "\"\xC0\xA2\"", {}},
        {"an overlong i", "\"\xC1\xA9\"", {}},
        {"a sequence broken after its second byte", "\"\xE2\xA2" "A\"", {131, 155, 65}},
        {"a lone continuation byte", "\"\xA2\"", {155}},
    };
    for (const Case& c : cases) {
        std::vector<pc::headless::ScriptToken> tokens;
        std::string error;
        bool parsed = pc::headless::ParseScript(c.script, tokens, error);
        EXPECT_EQ(parsed, !c.characters.empty()) << c.name << ": " << error;
        std::vector<uint8_t> characters;
        for (const auto& t : tokens) characters.push_back(t.character);
        EXPECT_EQ(characters, parsed ? c.characters : std::vector<uint8_t>{}) << c.name;
    }
}

TEST_F(Pcrun, KeysAreTypedAtEmptyKeyboardAndSnapsSeeThemHandled) {
    std::string text = dir + "/end.txt", log = dir + "/run.log";
    int status = RunPcrun({"-k", "a \"Bc\" F1 snap:middle", "-k", "char:200 scan:99 Alt+X Esc",
                        "--text", text, "--attr", dir + "/end.attr", "--png", dir + "/end.png",
                        "--log", log, "echo"});
    EXPECT_EQ(status, 3);
    std::string middle = Slurp(dir + "/middle.txt");
    EXPECT_EQ(middle.substr(0, 20), "ready 97 66 99 0:59 ");
    EXPECT_EQ(Slurp(text).substr(0, 45), "ready 97 66 99 0:59 200 0:99 0:45 27" + std::string(9, ' '));
    std::string attr = Slurp(dir + "/end.attr");
    EXPECT_EQ(attr.size(), 25u * 161u);
    EXPECT_EQ(attr.substr(0, 4), "0707");
    EXPECT_GT(Slurp(dir + "/end.png").size(), 1000u);
    EXPECT_TRUE(Slurp(dir + "/middle.png").size() > 1000u);
    // Every key waited for the pause: none was read before 1000 ms.
    std::string events = Slurp(log);
    EXPECT_NE(events.find("1000 key 97\n"), std::string::npos) << events;
    EXPECT_NE(events.find(" exit 3\n"), std::string::npos);
}

TEST_F(Pcrun, AfterAWaitTheKeyIsTypedAhead) {
    std::string log = dir + "/run.log";
    // The key comes at 300 ms while the program pauses; it is read when the pause ends.
    EXPECT_EQ(RunPcrun({"-k", "+300 x +2000 Esc", "--log", log, "echo"}), 3);
    std::string events = Slurp(log);
    EXPECT_NE(events.find("1000 key 120\n"), std::string::npos) << events;
    EXPECT_NE(events.find("2300 key 27\n"), std::string::npos) << events;
}

// A wait's key is typed whatever the program does, also inside a test for a key that has just
// answered no; the token after it still waits for an empty keyboard, which comes only once that
// key was read. The program drops keys typed before the one ahead of them was read ('!').
TEST_F(Pcrun, TheTokenAfterAWaitsKeyWaitsForItToBeRead) {
    struct Case {
        const char* name;
        const char* script;
        const char* seen;  // the snap's first row
    } cases[] = {
        {"a snap after a wait", "+1500 x snap:s", "ready 120"},
        {"a key after a wait", "+1500 x y snap:s", "ready 120 121"},
        {"a text after a wait", "+1500 \"xyz\" snap:s", "ready 120 121 122"},
        {"an extended key after a wait", "+1500 Down snap:s", "ready 0:80"},
        {"a wait ending as the key typed at an empty test is read", "x +0 y snap:s", "ready 120 121"},
        {"a snap between keys typed after waits", "+1500 x +1 y snap:s z", "ready 120 121"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RunPcrun({"-k", std::string(c.script) + " Esc", "--text", dir + "/end.txt", "dropahead"}), 3)
            << c.name;
        std::string seen = Slurp(dir + "/s.txt").substr(0, 80);
        EXPECT_EQ(seen.substr(0, seen.find_last_not_of(' ') + 1), c.seen) << c.name;
    }
}

// A loop that drops waiting keys drops only the keys typed ahead, not the rest of the script.
TEST_F(Pcrun, AFlushLoopEndsOnItsFirstEmptyTest) {
    std::string log = dir + "/run.log";
    EXPECT_EQ(RunPcrun({"-k", "+10 x y a Esc", "--log", log, "flush"}), 3);
    std::string events = Slurp(log);
    EXPECT_NE(events.find("1000 dropped 1\n1000 key 121\n"), std::string::npos) << events;
    EXPECT_NE(events.find(" key 97\n"), std::string::npos) << events;
    EXPECT_NE(events.find(" key 27\n"), std::string::npos) << events;
}

TEST_F(Pcrun, RunEndsAfterFiveIdleSecondsOrAtTheLimit) {
    std::string log = dir + "/run.log";
    EXPECT_EQ(RunPcrun({"--log", log, "idle"}), 124);
    EXPECT_NE(Slurp(log).find("5000 exit 124"), std::string::npos) << Slurp(log);
    EXPECT_EQ(RunPcrun({"--limit", "1234", "--log", log, "idle"}), 124);
    EXPECT_NE(Slurp(log).find("1234 exit 124"), std::string::npos) << Slurp(log);
    EXPECT_EQ(RunPcrun({"--limit", "500", "--log", log, "linger"}), 124);
    EXPECT_EQ(Slurp(log), "1500 linger done\n1500 exit 124\n");
}

TEST_F(Pcrun, RunsInTheGivenDirectory) {
    char cwd[4096];
    ASSERT_TRUE(getcwd(cwd, sizeof cwd));
    EXPECT_EQ(RunPcrun({"-C", dir + "/missing", "echo"}), 2);
    EXPECT_EQ(RunPcrun({"-C", dir, "-k", "Esc", "--text", "rel.txt", "echo"}), 3);
    ASSERT_EQ(chdir(cwd), 0);
    // Output names are taken from where pcrun was started, not from -C.
    EXPECT_FALSE(Slurp(std::string(cwd) + "/rel.txt").empty());
    std::remove((std::string(cwd) + "/rel.txt").c_str());
}

TEST_F(Pcrun, TheLogEscapesBytesThatAreNotPrintable) {
    std::string log = dir + "/run.log";
    EXPECT_EQ(RunPcrun({"--log", log, "oddname"}), 0);
    EXPECT_EQ(Slurp(log), "0 file open A\\x1b[2J\\\\B\\xe9.ZEN\n0 exit 0\n");
}

TEST_F(Pcrun, TheOutsideProgramGetsNoDescriptorOfTheHarness) {
    std::ofstream(dir + "/FDS.SH") << "#!/bin/sh\nfor f in /proc/$$/fd/*; do readlink \"$f\"; done > fds.txt\n";
    ASSERT_EQ(chmod((dir + "/FDS.SH").c_str(), 0755), 0);
    std::string log = dir + "/run.log";
    EXPECT_EQ(RunPcrun({"-C", dir, "--log", log, "--text", dir + "/end.txt", "outside"}), 0);
    std::string fds = Slurp(dir + "/fds.txt");
    EXPECT_FALSE(fds.empty());
    EXPECT_EQ(fds.find(log), std::string::npos) << fds;
}

TEST_F(Pcrun, TheSoundOfARunLongerThanAWavFileHoldsIsRefused) {
    testing::internal::CaptureStderr();
    RunPcrun({"--limit", "47000000", "--wav", dir + "/long.wav", "sleep"});
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("47000 s of sound is more than a WAV file holds (44739 s)"), std::string::npos) << err;
}

TEST_F(Pcrun, TheWatchdogEndsABusyRunInRealTime) {
    std::string log = dir + "/run.log";
    auto start = std::chrono::steady_clock::now();
    testing::internal::CaptureStderr();
    int status = RunPcrun({"-C", dir, "--watchdog", "1", "--log", log, "spin"});
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 124);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_NE(err.find("more than 1 s of real time; ended by the watchdog"), std::string::npos) << err;
    EXPECT_NE(Slurp(log).find(" exit 124\n"), std::string::npos);
    EXPECT_EQ(access((dir + "/EXITED").c_str(), F_OK), 0);  // through the exit chain
}

// Runs pcrun in a child process (its hard stops end the process); gives the wait status.
int RunPcrunInChild(const std::vector<std::string>& args, const std::string& errFile,
                    const std::function<void(pid_t)>& meanwhile = {}) {
    pid_t pid = fork();
    if (pid == 0) {
        std::FILE* err = std::fopen(errFile.c_str(), "w");
        if (err) dup2(fileno(err), STDERR_FILENO);
        _exit(RunPcrun(args));
    }
    if (meanwhile) meanwhile(pid);
    int status = 0;
    // A child that is still there after 30 s would hang the test: it is killed.
    for (int i = 0; i < 3000 && waitpid(pid, &status, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (waitpid(pid, &status, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    return status;
}

TEST_F(Pcrun, TheWatchdogStopsARunThatIgnoresTheEnd) {
    int status = RunPcrunInChild({"--watchdog", "1", "stuck"}, dir + "/stderr");
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 124);
    std::string err = Slurp(dir + "/stderr");
    EXPECT_NE(err.find("ended by the watchdog"), std::string::npos) << err;
    EXPECT_NE(err.find("did not end within 5 s of being asked to; stopped"), std::string::npos) << err;
}

TEST_F(Pcrun, AnEndSignalEndsTheRunThroughTheExitChain) {
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        ScratchDirectory run;
        std::string log = run.Path() + "/run.log";
        int status = RunPcrunInChild({"-C", run.Path(), "--log", log, "spin"}, run.Path() + "/stderr", [&](pid_t pid) {
            for (int i = 0; i < 1000 && access((run.Path() + "/STARTED").c_str(), F_OK) != 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            kill(pid, signal);
        });
        ASSERT_TRUE(WIFEXITED(status)) << signal << ": " << status;
        EXPECT_EQ(WEXITSTATUS(status), 128 + signal);
        EXPECT_EQ(access((run.Path() + "/EXITED").c_str(), F_OK), 0) << signal;
        EXPECT_NE(Slurp(log).find(" exit " + std::to_string(128 + signal) + "\n"), std::string::npos) << Slurp(log);
    }
}

}  // namespace
