// A private tmux server with one pane for the terminal end-to-end tests: keys sent into the
// pane, its screen read back, and a program started from its shell with its exit status and the
// terminal's settings noted before and after.
#pragma once
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/frontends/e2e_support.h"

namespace pc::frontends {

inline std::string RightTrimmed(std::string line) {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}

inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(RightTrimmed(line));
    return out;
}

// One private tmux server with one 100x30 pane running a shell (sh unless told, with its
// arguments) in a folder of its own.
class Tmux {
public:
    explicit Tmux(const std::string& dir, const std::string& shell = "sh")
        : dir_(dir), server_("frontends-test-" + std::to_string(getpid()) + "-" + std::to_string(++servers_)) {
        ok_ = Run("new-session -d -x 100 -y 30 -s t -c " + e2e::ShellQuoted(dir) + " " + shell) == 0;
    }
    ~Tmux() { Run("kill-server"); }
    bool Ok() const { return ok_; }

    int Run(const std::string& args, std::string* out = nullptr) {
        return e2e::Shell("tmux -L " + server_ + " -f /dev/null " + args + " 2>/dev/null", out);
    }
    void Keys(const std::string& keys) { Run("send-keys -t t " + keys); }
    void Literal(const std::string& text) { Run("send-keys -t t -l " + e2e::ShellQuoted(text)); }
    std::string Screen() {
        std::string out;
        Run("capture-pane -p -t t", &out);
        return out;
    }
    // Whether the pane shows its second screen, and whether its cursor is shown.
    bool SecondScreen() { return Format("#{alternate_on}") == "1"; }
    bool CursorShown() { return Format("#{cursor_flag}") == "1"; }
    std::string Format(const std::string& format) {
        std::string out;
        Run("display -p -t t " + e2e::ShellQuoted(format), &out);
        return RightTrimmed(Lines(out).empty() ? "" : Lines(out)[0]);
    }
    // Waits until the pane shows the text; gives whether it did.
    bool WaitFor(const std::string& text, int seconds = 15) {
        for (int i = 0; i < seconds * 20; ++i) {
            if (Screen().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    // Runs a program from the pane's shell with no display and no word on the colours beyond
    // TERM, noting its status and the terminal's settings before and after.
    void Start(const std::string& program) {
        Literal("stty -g >before.txt; env -u DISPLAY -u WAYLAND_DISPLAY -u COLORTERM sh -c 'echo $$ >pid.txt; exec " +
                program + "'; echo $? >status.txt; stty -g >after.txt");
        Keys("Enter");
    }
    // Everything written to the pane from now on goes to the file too, byte for byte.
    void Record(const std::string& file) { Run("pipe-pane -o -t t " + e2e::ShellQuoted("cat >>" + e2e::ShellQuoted(file))); }
    void Resize(int columns, int rows) {
        Run("resize-window -t t -x " + std::to_string(columns) + " -y " + std::to_string(rows));
    }
    int WaitForStatus() {
        for (int i = 0; i < 300; ++i) {
            std::string s = e2e::Slurp(dir_ + "/after.txt");
            if (!s.empty()) return std::stoi(e2e::Slurp(dir_ + "/status.txt"));
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return -1;
    }
    std::string Pid() { return RightTrimmed(Lines(e2e::Slurp(dir_ + "/pid.txt")).at(0)); }

private:
    static inline int servers_ = 0;
    std::string dir_, server_;
    bool ok_ = false;
};

}  // namespace pc::frontends
