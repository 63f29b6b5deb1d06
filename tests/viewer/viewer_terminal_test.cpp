// The viewer on a real front end, the terminal, inside a pseudo-terminal of the test's own:
// the ends that signals bring, with an outside program running and without, and an archive
// as the pack.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "tests/support/archives.h"
#include "tests/support/files.h"
#include "tests/support/scratch_directory.h"

namespace {

using test_support::Slurp;
using test_support::Exists;

// morvanti --terminal on a fresh 80x25 pseudo-terminal, in the given directory, with the
// pack argument when one is given and a private place of its own when one is given.
class TerminalViewer {
public:
    explicit TerminalViewer(const std::string& dir, const char* pack = nullptr, const std::string& privatePlace = "") {
        winsize size{};
        size.ws_col = 80;
        size.ws_row = 25;
        pid_ = forkpty(&master_, nullptr, nullptr, &size);
        if (pid_ == 0) {
            if (chdir(dir.c_str()) != 0) _exit(126);
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            setenv("TERM", "xterm-256color", 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            if (!privatePlace.empty()) setenv("XDG_RUNTIME_DIR", privatePlace.c_str(), 1);
            std::string program = std::string(BINARY_DIR) + "/viewer/morvanti";
            execl(program.c_str(), program.c_str(), "--terminal", pack, static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~TerminalViewer() {
        if (pid_ > 0 && status_ < 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) close(master_);
    }
    TerminalViewer(const TerminalViewer&) = delete;
    TerminalViewer& operator=(const TerminalViewer&) = delete;

    bool Started() const { return pid_ > 0; }
    pid_t Pid() const { return pid_; }
    const std::string& Output() const { return output_; }

    void Type(const std::string& bytes) {
        if (write(master_, bytes.data(), bytes.size()) < 0) ADD_FAILURE() << "cannot type";
    }

    // Reads what the viewer writes (a full terminal would hold it up) until done() holds;
    // false when the seconds ran out first.
    bool Until(const std::function<bool()>& done, int seconds = 20) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            pollfd p{master_, POLLIN, 0};
            char buffer[4096];
            ssize_t n = poll(&p, 1, 20) > 0 ? read(master_, buffer, sizeof buffer) : 0;
            if (n > 0) output_.append(buffer, static_cast<size_t>(n));
            else std::this_thread::sleep_for(std::chrono::milliseconds(20));  // hung up: it ended
        }
        return true;
    }

    // The viewer's exit status (128 + the signal for a killed one), -1 when it did not end.
    int Wait(int seconds = 20) {
        bool ended = Until(
            [&] {
                int status = 0;
                if (status_ < 0 && waitpid(pid_, &status, WNOHANG) == pid_)
                    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                return status_ >= 0;
            },
            seconds);
        return ended ? status_ : -1;
    }

    // Reads what is still on its way from an ended viewer.
    void ReadTheRest() {
        char buffer[4096];
        for (pollfd p{master_, POLLIN, 0}; poll(&p, 1, 200) > 0;) {
            ssize_t n = read(master_, buffer, sizeof buffer);
            if (n <= 0) break;
            output_.append(buffer, static_cast<size_t>(n));
        }
    }

    // Waits until the terminal front end has the terminal in its own mode, then chooses no sound.
    bool ChooseNoSound() {
        if (!Until([&] { return output_.find("\x1b[?1049h") != std::string::npos; })) return false;
        Type("N");
        return true;
    }

private:
    pid_t pid_ = -1;
    int master_ = -1;
    int status_ = -1;
    std::string output_;
};

struct EndSignal {
    const char* name;
    int number;
};
const EndSignal kEndSignals[] = {{"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}};

TEST(ViewerOnATerminal, ASignalEndsItAndTakesTheListFileAlong) {
    for (const EndSignal& s : kEndSignals) {
        ScratchDirectory pack;
        std::ofstream(pack.Path() + "/ART.ZEN") << "x";
        TerminalViewer viewer(pack.Path());
        ASSERT_TRUE(viewer.Started());
        ASSERT_TRUE(viewer.ChooseNoSound()) << s.name << "\n" << viewer.Output();
        ASSERT_TRUE(viewer.Until([&] { return Exists(pack.Path() + "/ZENTO.TMP"); })) << s.name;
        kill(viewer.Pid(), s.number);
        EXPECT_EQ(viewer.Wait(), 128 + s.number) << s.name;
        EXPECT_FALSE(Exists(pack.Path() + "/ZENTO.TMP")) << s.name;
        // The user's screen comes back as it was: nothing is written after xterm's way back to it.
        viewer.ReadTheRest();
        const std::string& out = viewer.Output();
        size_t left = out.rfind("\x1b[?1049l");
        ASSERT_NE(left, std::string::npos) << s.name;
        EXPECT_EQ(out.substr(left), "\x1b[?1049l\x1b[23;0;0t") << s.name;
    }
}

TEST(ViewerOnATerminal, AnArchiveIsThePackAndASignalTakesItsListFileAlong) {
    ScratchDirectory dir, own;
    test_support::WriteArchiveFile(dir.Path() + "/PACK.ZIP", {test_support::FileEntry("PACK/ZIPPED.ZEN", "x")});
    TerminalViewer viewer(dir.Path(), "PACK.ZIP", own.Path());
    ASSERT_TRUE(viewer.Started());
    ASSERT_TRUE(viewer.ChooseNoSound()) << viewer.Output();
    ASSERT_TRUE(viewer.Until([&] { return viewer.Output().find("ZIPPED") != std::string::npos; })) << viewer.Output();
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(own.Path()), {}), 1) << "the private list file";
    kill(viewer.Pid(), SIGTERM);
    EXPECT_EQ(viewer.Wait(), 128 + SIGTERM);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(own.Path()), {}), 0);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

TEST(ViewerOnATerminal, ASignalIsPassedOnToTheRipViewerAndEndsBoth) {
    for (const EndSignal& s : kEndSignals) {
        ScratchDirectory pack;
        const std::string dir = pack.Path();
        std::ofstream(dir + "/ART.RIP") << "";
        // The stand-in notes its number, then runs until a signal ends it and says which.
        std::ofstream(dir + "/VECTORIX.EXE") << "#!/bin/sh\n"
                                                "trap 'echo TERM > ended.txt; exit 0' TERM\n"
                                                "trap 'echo HUP > ended.txt; exit 0' HUP\n"
                                                "echo $$ > running.txt\n"
                                                "while :; do sleep 0.05; done\n";
        chmod((dir + "/VECTORIX.EXE").c_str(), 0755);
        int status = -1;
        {
            TerminalViewer viewer(dir);
            ASSERT_TRUE(viewer.Started());
            ASSERT_TRUE(viewer.ChooseNoSound()) << s.name;
            ASSERT_TRUE(viewer.Until([&] { return Exists(dir + "/ZENTO.TMP"); })) << s.name;
            viewer.Type("\r");
            ASSERT_TRUE(viewer.Until([&] { return !Slurp(dir + "/running.txt").empty(); })) << s.name;
            kill(viewer.Pid(), s.number);
            status = viewer.Wait();
        }
        std::string child = Slurp(dir + "/running.txt");
        if (status < 0 && !child.empty()) kill(std::stoi(child), SIGKILL);  // left running
        EXPECT_EQ(status, 128 + s.number) << s.name;
        EXPECT_EQ(Slurp(dir + "/ended.txt"), std::string(s.name + 3) + "\n");
        EXPECT_FALSE(Exists(dir + "/ZENTO.TMP")) << s.name;
    }
}

// The harness passes the same signals on, so a test that ends pcrun leaves no child behind.
TEST(ViewerInTheHarness, ASignalIsPassedOnToTheRipViewer) {
    for (const EndSignal& s : kEndSignals) {
        ScratchDirectory pack;
        const std::string dir = pack.Path();
        std::ofstream(dir + "/ART.RIP") << "";
        std::ofstream(dir + "/VECTORIX.EXE") << "#!/bin/sh\n"
                                                "trap 'echo TERM > ended.txt; exit 0' TERM\n"
                                                "trap 'echo HUP > ended.txt; exit 0' HUP\n"
                                                "echo $$ > running.txt\n"
                                                "while :; do sleep 0.05; done\n";
        chmod((dir + "/VECTORIX.EXE").c_str(), 0755);
        pid_t pid = fork();
        if (pid == 0) {
            std::string pcrun = std::string(BINARY_DIR) + "/tools/pcrun/pcrun";
            execl(pcrun.c_str(), pcrun.c_str(), "-C", dir.c_str(), "-k", "N Enter", "morvanti",
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        ASSERT_GT(pid, 0);
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (Slurp(dir + "/running.txt").empty() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        kill(pid, s.number);
        int status = 0;
        waitpid(pid, &status, 0);
        std::string child = Slurp(dir + "/running.txt");
        ASSERT_FALSE(child.empty()) << s.name;
        EXPECT_EQ(Slurp(dir + "/ended.txt"), std::string(s.name + 3) + "\n") << s.name;
        if (Slurp(dir + "/ended.txt").empty()) kill(std::stoi(child), SIGKILL);
        EXPECT_TRUE(WIFEXITED(status)) << s.name;
        EXPECT_EQ(WEXITSTATUS(status), 128 + s.number) << s.name;
        EXPECT_FALSE(Exists(dir + "/ZENTO.TMP")) << s.name;
    }
}

}  // namespace
