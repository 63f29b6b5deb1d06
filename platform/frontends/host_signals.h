// The host's signals every front end answers, the pipe that carries them to a loop that waits
// with poll() (a signal handler may do little more than write to a pipe), the bytes on that
// pipe, and the answer to an end signal.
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
#include <optional>
#include <vector>

namespace pc::machine {
struct Machine;
}

namespace pc::frontends {

// What a byte on a wake pipe says. A signal caught arrives as its own number, and every signal
// number lies below the named wakes, so that neither is ever read as the other.
enum class Wake : uint8_t {
    ProgramEnded = 0x80,  // the program's thread has ended
    ScreenChanged,        // the screen wants looking at
    RunOver,              // the harness's run is over: its overseer stops
};
constexpr uint8_t kFirstNamedWake = static_cast<uint8_t>(Wake::ProgramEnded);
static_assert(NSIG <= kFirstNamedWake, "signal numbers and named wakes share the pipe's bytes");
constexpr bool IsSignalByte(uint8_t byte) { return byte < kFirstNamedWake; }
constexpr uint8_t ByteOf(Wake wake) { return static_cast<uint8_t>(wake); }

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
    // From any thread. Signals arrive through HostSignals, as their numbers.
    void Post(Wake wake) const;
    // Reads what was posted, oldest first, at most `room` bytes; gives how many.
    size_t Read(uint8_t* bytes, size_t room) const;

private:
    int ends_[2] = {-1, -1};
};

// The signals a user sends to end a process, which end it unless caught: those HostSignals
// answers, and SIGQUIT.
inline const std::vector<int> kEndingSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Catches the given signals with `handler` for the object's life, and gives each its action as
// it was afterwards. A signal the process was started to ignore is left ignored.

class SignalCatch {
public:
    SignalCatch(const std::vector<int>& signals, void (*handler)(int), int flags = 0);
    ~SignalCatch();
    SignalCatch(const SignalCatch&) = delete;
    SignalCatch& operator=(const SignalCatch&) = delete;

private:
    struct Saved {
        int sig;
        struct sigaction action;
    };
    std::vector<Saved> saved_;
};

// Catches the end signals, and the other signals asked for (SIGWINCH, SIGTSTP, SIGCONT), for the
// object's life; every one caught arrives as its number on the pipe, when there is one. One
// object at a time.
class HostSignals {
public:
    explicit HostSignals(const WakePipe* pipe = nullptr, std::initializer_list<int> others = {});
    ~HostSignals();
    HostSignals(const HostSignals&) = delete;
    HostSignals& operator=(const HostSignals&) = delete;

    // The exit status of the first end signal (128 + its number), once; else 0.
    int Take();

    static bool IsEnd(int sig) { return sig == SIGINT || sig == SIGTERM || sig == SIGHUP; }
    // While set, SIGINT is not the program's: an outside program has the terminal, and the
    // interrupt key typed there is its own, as a foreground program's is in a shell.
    static void LeaveInterrupts(bool leave);
    // Said in the handler before a second end signal ends the process: async-signal-safe calls only.
    static void SetLastWords(void (*lastWords)());

private:
    bool taken_ = false;
    std::optional<SignalCatch> catch_;
};

// The answer to an end signal: the program is asked to end with 128 + its number, as a closed
// window asks it, and an outside program it waits for gets a SIGTERM or SIGHUP passed on. A
// SIGINT is not: typed at the terminal it reached the outside program already.
void AnswerEndSignal(machine::Machine& m, int sig);

// Stops the process as the signal's own action would; returns once it goes on. Gives whether a
// SIGCONT came meanwhile (caught by HostSignals), that is whether it stopped at all: a process
// group its shell has left is not stopped by the keyboard's stop signals.
bool StopAsTheDefaultWould(int sig);

}  // namespace pc::frontends
