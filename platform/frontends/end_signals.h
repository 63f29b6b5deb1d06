// The signals every front end answers, and the pipe that carries them to a loop that waits with
// poll(): a signal handler may do little more than write to a pipe.
//
// SIGINT, SIGTERM and SIGHUP ask the program to end, as a closed window does. One the process
// was started to ignore (a background job, nohup) stays ignored, and a call a signal breaks into
// goes on. A second end signal while the first is served ends the process at once, after the
// front end's last words (giving the terminal back, say).
#pragma once
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace pc::frontends {

// A pipe a thread waits on while other threads, and signal handlers, wake it with a byte. Both
// ends are non-blocking and closed on exec.
class WakePipe {
public:
    WakePipe();
    ~WakePipe();
    WakePipe(const WakePipe&) = delete;
    WakePipe& operator=(const WakePipe&) = delete;

    bool Ok() const { return ends_[0] >= 0; }
    int ReadEnd() const { return ends_[0]; }
    int WriteEnd() const { return ends_[1]; }
    // From any thread or signal handler.
    void Post(uint8_t byte) const;
    // Reads what was posted, oldest first, at most `room` bytes; gives how many.
    size_t Read(uint8_t* bytes, size_t room) const;

private:
    int ends_[2] = {-1, -1};
};

// Catches the end signals, and the other signals asked for (SIGWINCH, SIGTSTP, SIGCONT), for the
// object's life; every one caught arrives as its number on the pipe, when there is one. One
// object at a time.
class EndSignals {
public:
    explicit EndSignals(const WakePipe* pipe = nullptr, std::initializer_list<int> others = {});
    ~EndSignals();  // each signal's action as it was
    EndSignals(const EndSignals&) = delete;
    EndSignals& operator=(const EndSignals&) = delete;

    // The exit status of the first end signal (128 + its number), once; else 0.
    int Take();

    static bool IsEnd(int sig) { return sig == SIGINT || sig == SIGTERM || sig == SIGHUP; }
    // While set, SIGINT is not the program's: an outside program has the terminal, and the
    // interrupt key typed there is its own, as a foreground program's is in a shell.
    static void LeaveInterrupts(bool leave);
    // Said in the handler before a second end signal ends the process: async-signal-safe calls only.
    static void SetLastWords(void (*lastWords)());

private:
    struct Saved {
        int sig;
        struct sigaction action;
    };
    std::vector<Saved> saved_;
    bool taken_ = false;
};

// Stops the process as the signal's own action would; returns once it goes on. Gives whether a
// SIGCONT came meanwhile (caught by EndSignals), that is whether it stopped at all: a process
// group its shell has left is not stopped by the keyboard's stop signals.
bool StopAsTheDefaultWould(int sig);

}  // namespace pc::frontends
