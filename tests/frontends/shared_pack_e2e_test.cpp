// Real viewers on the terminal inside tmux: two viewers on one writable pack, each with its own
// list to the end, and the line after a run that found no sound device.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "tests/frontends/e2e_support.h"
#include "tests/frontends/tmux_pane.h"

namespace pc::frontends {
namespace {

#ifdef MORVANTI_PATH
// Runs a viewer in a tmux pane against a scratch pack folder and judges it by its screen text,
// exit status, stderr file and the list file it keeps in the pack. The fixture builds a fresh pack
// for each test and can probe the list file's lock from outside. One test runs a second viewer to
// completion while the first is still open, so the order of steps matters; the other forces sound
// setup to fail.
class SharedPack : public ::testing::Test {
protected:
    void SetUp() override {
        std::string missing;
        // A skip in SetUp returns at once and keeps the test body from running, so a machine
        // without tmux reports no failure.
        if (!e2e::HaveTools({"tmux"}, missing)) GTEST_SKIP() << missing << " is not installed";
        dir = e2e::TempFolder("shared_pack");
        ASSERT_FALSE(dir.empty());
        pack = dir + "/pack";
        ASSERT_EQ(mkdir(pack.c_str(), 0755), 0);
        for (int i = 1; i <= 12; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "/F%02d.ZEN", i);
            e2e::WriteFile(pack + name, "art\r\n");
        }
        // Lies outside the .ZEN mask, so switching to ANS and back really changes what is listed.
        e2e::WriteFile(pack + "/PIC.ANS", "ansi\r\n");
    }
    // Whether any process holds the lock on the pack's list file.
    bool ListFileLocked() {
        int fd = open((pack + "/ZENTO.TMP").c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return false;
        // A lock belongs to an open file description, so this fresh one conflicts with a viewer's.
        // LOCK_NB makes the probe fail instead of waiting; if it succeeds, the close below
        // releases the lock again.
        bool held = flock(fd, LOCK_EX | LOCK_NB) != 0;
        close(fd);
        return held;
    }
    std::string dir, pack;
};

TEST_F(SharedPack, TwoViewersOnOnePackKeepTheirOwnListsAndBothEndCleanly) {
    Tmux tmux(dir);
    ASSERT_TRUE(tmux.Ok());
    tmux.Start(std::string("env SDL_AUDIODRIVER=dummy ") + MORVANTI_PATH + " pack 2>err.txt");
    ASSERT_TRUE(tmux.WaitFor("Select an output device")) << tmux.Screen();
    tmux.Keys("n");
    ASSERT_TRUE(tmux.WaitFor("Member Listing")) << tmux.Screen();
    const std::string list = e2e::Slurp(pack + "/ZENTO.TMP");
    // Names are padded to eight columns before the extension: F12 takes three, then five blanks.
    ASSERT_NE(list.find("F12     .ZEN"), std::string::npos) << list;
    EXPECT_TRUE(ListFileLocked()) << "the viewer holds its list file";

    // The second viewer rebuilds its list under another mask and back, scrolls, and ends.
    std::string log = dir + "/second.log";
    int status = e2e::Shell(std::string(PCRUN_PATH) + " -C " + e2e::ShellQuoted(pack) +
                            " -k 'N F2 A N S F2 Z E N Down Down Esc' --text /dev/null --log " + e2e::ShellQuoted(log) +
                            " morvanti 2>" + e2e::ShellQuoted(dir + "/second.err"));
    EXPECT_EQ(status, 0) << e2e::Slurp(dir + "/second.err");
    EXPECT_NE(e2e::Slurp(log).find(" file create private ZENTO.TMP\n"), std::string::npos) << e2e::Slurp(log);
    EXPECT_EQ(e2e::Slurp(pack + "/ZENTO.TMP"), list) << "the first viewer's list, whole and in place";

    // The first viewer scrolls through its list, which reads the file again, and ends.
    for (int i = 0; i < 11; ++i) tmux.Keys("Down");
    ASSERT_TRUE(tmux.WaitFor("F12")) << tmux.Screen();
    // An absence cannot be waited for, so a late error gets time to appear before the check.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(tmux.Screen().find("Runtime error"), std::string::npos) << tmux.Screen();
    tmux.Keys("Escape");
    EXPECT_EQ(tmux.WaitForStatus(), 0) << tmux.Screen() << e2e::Slurp(dir + "/err.txt");
    EXPECT_EQ(e2e::Slurp(dir + "/err.txt"), "");
    // Only meaningful after WaitForStatus, since the file exists while its owner runs.
    EXPECT_NE(access((pack + "/ZENTO.TMP").c_str(), F_OK), 0) << "its owner deleted it at the end";
}

TEST_F(SharedPack, ARunWithoutASoundDeviceSaysWhyAndHowToChooseADriver) {
    Tmux tmux(dir);
    ASSERT_TRUE(tmux.Ok());
    tmux.Start(std::string("env SDL_AUDIODRIVER=no-such-driver ") + MORVANTI_PATH + " pack 2>err.txt");
    ASSERT_TRUE(tmux.WaitFor("Select an output device")) << tmux.Screen();
    EXPECT_EQ(tmux.Screen().find("Digital sound output"), std::string::npos) << tmux.Screen();
    tmux.Keys("n");
    ASSERT_TRUE(tmux.WaitFor("Member Listing")) << tmux.Screen();
    // Read before Escape: the message must be held back until the viewer has ended.
    EXPECT_EQ(e2e::Slurp(dir + "/err.txt"), "") << "nothing while the screen is the program's";
    tmux.Keys("Escape");
    EXPECT_EQ(tmux.WaitForStatus(), 0) << tmux.Screen();
    std::string err = e2e::Slurp(dir + "/err.txt");
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    // Searching backwards from position 0 can match only there, making this a prefix test.
    EXPECT_EQ(err.rfind("morvanti: no sound device could be opened (", 0), 0u) << err;
    EXPECT_NE(err.find("only \"N  No sound\" was offered"), std::string::npos) << err;
    EXPECT_NE(err.find("SDL_AUDIODRIVER"), std::string::npos) << err;
}
#endif

}  // namespace
}  // namespace pc::frontends
