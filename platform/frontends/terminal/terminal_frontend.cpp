#include "platform/frontends/terminal/terminal_frontend.h"

#include <SDL.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <csignal>
#include <iostream>
#include <mutex>

#include "platform/frontends/blink.h"
#include "platform/frontends/program_runner.h"
#include "platform/frontends/sdl/sdl_audio.h"
#include "platform/frontends/terminal/key_decoder.h"
#include "platform/frontends/terminal/screen_writer.h"
#include "platform/machine/cp437.h"
#include "platform/machine/screen_render.h"

namespace pc::frontends {

using namespace pc::machine;

namespace {

// The screen is drawn no more often than this; it is looked at when the program changes it
// (which wakes the loop), when blinking text turns, and never at rest.
constexpr int64_t kLookEveryNs = 14'000'000;
constexpr char kTakeScreen[] = "\x1b[?1049h\x1b[?25l";
constexpr char kGiveScreen[] = "\x1b[0m\x1b[?25h\x1b[?1049l";
// On the wake pipe, beside signal numbers.
constexpr uint8_t kProgramEnded = 0, kScreenChanged = 255;

// What a signal handler needs: it may have to give the terminal back itself.
termios savedTermios;
volatile sig_atomic_t terminalTaken = 0;
// An outside program has the terminal: Ctrl+C typed there is its, as the interrupt key is a
// foreground program's in a shell.
volatile sig_atomic_t terminalLent = 0;
volatile sig_atomic_t endSignals = 0;
int wakeWrite = -1;

void WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n > 0) {
            data += n;
            size -= static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            pollfd p{fd, POLLOUT, 0};
            poll(&p, 1, 100);
        } else {
            return;  // the terminal is gone
        }
    }
}

void WriteAll(int fd, const std::string& s) { WriteAll(fd, s.data(), s.size()); }

// Wakes the front end's loop to look at the screen.
void WakeToLook() {
    uint8_t b = kScreenChanged;
    if (write(wakeWrite, &b, 1) < 0) {
    }
}

void OnSignal(int sig) {
    int savedErrno = errno;
    if (sig == SIGINT && terminalLent) return;  // the outside program got it from the terminal
    if (sig != SIGWINCH) endSignals = endSignals + 1;
    if (sig != SIGWINCH && endSignals > 1 && terminalTaken) {
        // A second request to end while the first is still being served: give the terminal
        // back here and go.
        WriteAll(STDOUT_FILENO, kGiveScreen, sizeof kGiveScreen - 1);
        tcsetattr(STDIN_FILENO, TCSANOW, &savedTermios);
        _exit(128 + sig);
    }
    auto b = static_cast<uint8_t>(sig);
    if (write(wakeWrite, &b, 1) < 0) {
    }
    errno = savedErrno;
}

termios RawMode(const termios& cooked) {
    termios raw = cooked;
    raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INLCR | IGNCR | INPCK | ISTRIP | IXON);
    raw.c_cflag |= CS8;
    // Ctrl+C still interrupts; Ctrl+Z and Ctrl+\ become keys.
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    raw.c_cc[VSUSP] = _POSIX_VDISABLE;
    raw.c_cc[VQUIT] = _POSIX_VDISABLE;
    return raw;
}

void TerminalSize(int& columns, int& rows) {
    winsize ws{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
        columns = ws.ws_col;
        rows = ws.ws_row;
    } else {
        columns = 80;
        rows = 25;
    }
}

class Terminal {
public:
    Terminal(Machine& m, ColourDepth depth) : m_(m), writer_(depth) {}

    void Take() {
        std::lock_guard<std::mutex> hold(lock_);
        TakeLocked();
    }

    void Give() {
        std::lock_guard<std::mutex> hold(lock_);
        if (!taken_) return;
        WriteAll(STDOUT_FILENO, kGiveScreen, sizeof kGiveScreen - 1);
        tcsetattr(STDIN_FILENO, TCSADRAIN, &savedTermios);
        taken_ = false;
        terminalTaken = 0;
    }

    // The outside program gets the terminal as it was; it comes back to us afterwards. What
    // was typed while it had the terminal and it left unread was meant for it, not for us.
    void Lend() {
        terminalLent = 1;
        Give();
    }
    void Reclaim() {
        tcflush(STDIN_FILENO, TCIFLUSH);
        Take();
        terminalLent = 0;
    }

    void Resized() {
        std::lock_guard<std::mutex> hold(lock_);
        TerminalSize(columns_, rows_);
        writer_.Reset(columns_, rows_);
        dirty_ = true;
    }

    // Reads what was typed, unless the terminal is lent out. False at end of input.
    bool ReadKeys(KeyDecoder& decoder) {
        std::lock_guard<std::mutex> hold(lock_);
        if (!taken_) return true;
        char buffer[4096];
        ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        if (n == 0) return false;
        if (n < 0) return errno == EINTR || errno == EAGAIN;
        std::vector<KeyPair> keys;
        decoder.Feed(std::string_view(buffer, static_cast<size_t>(n)), NowNs(m_), keys);
        Deliver(keys);
        return true;
    }

    // Keys for the program; while the terminal is too small to show the screen they are
    // dropped, so that nothing changes where nobody can see it.
    void Deliver(const std::vector<KeyPair>& keys) {
        if (CellBuilder::TooSmall(columns_, rows_)) return;
        for (const KeyPair& k : keys) PushKey(m_, k.character, k.scanCode);
    }

    void DeliverExpired(const std::vector<KeyPair>& keys) {
        std::lock_guard<std::mutex> hold(lock_);
        Deliver(keys);
    }

    bool Taken() {
        std::lock_guard<std::mutex> hold(lock_);
        return taken_;
    }

    // Gives whether it drew.
    bool Draw(bool force) {
        std::lock_guard<std::mutex> hold(lock_);
        if (!taken_) return false;
        BlinkPhase phase = BlinkPhaseAt(NowNs(m_));
        bool blinkTurned = builder_.Blinks() && phase.characters != shownPhase_.characters;
        if (!(m_.changed.exchange(false) || force || dirty_ || blinkTurned)) return false;
        dirty_ = false;
        shownPhase_ = phase;
        builder_.Build(m_, columns_, rows_, phase.characters, cells_, cursor_);
        std::string out;
        writer_.Update(cells_, cursor_, out);
        WriteAll(STDOUT_FILENO, out);
        return true;
    }

    // How long the loop may wait before it looks at the machine again (-1: until woken), the
    // last drawing having been at `drawnNs`.
    int64_t NextLookInNs(int64_t now, int64_t drawnNs) {
        std::lock_guard<std::mutex> hold(lock_);
        if (!taken_) return -1;
        bool blinkTurned = builder_.Blinks() && BlinkPhaseAt(now).characters != shownPhase_.characters;
        if (dirty_ || blinkTurned || m_.changed.load()) return std::max<int64_t>(drawnNs + kLookEveryNs - now, 0);
        if (builder_.Blinks()) return NextBlinkTurnNs(now, 16) - now;
        return -1;
    }

private:
    void TakeLocked() {
        if (taken_) return;
        tcsetattr(STDIN_FILENO, TCSADRAIN, &rawTermios_);
        WriteAll(STDOUT_FILENO, kTakeScreen, sizeof kTakeScreen - 1);
        TerminalSize(columns_, rows_);
        writer_.Reset(columns_, rows_);
        dirty_ = true;
        taken_ = true;
        terminalTaken = 1;
    }

public:
    termios rawTermios_{};

private:
    Machine& m_;
    std::mutex lock_;
    bool taken_ = false, dirty_ = true;
    int columns_ = 80, rows_ = 25;
    CellBuilder builder_;
    ScreenWriter writer_;
    std::vector<TermCell> cells_;
    TermCursor cursor_;
    BlinkPhase shownPhase_;
};

std::string Sgr(ColourDepth depth, uint32_t fg, uint32_t bg) {
    std::string out = "\x1b[0;";
    AppendSgrColour(out, depth, true, fg);
    out += ';';
    AppendSgrColour(out, depth, false, bg);
    return out + "m";
}

}  // namespace

ColourDepth TerminalColourDepth() { return ColourDepthFor(std::getenv("COLORTERM"), std::getenv("TERM")); }

std::string FinalScreenText(const Machine& m, ColourDepth depth) {
    if (!IsTextMode(m.video.mode.load())) return {};
    auto cell = [&](int row, int col, uint8_t& ch, uint8_t& attr) {
        size_t at = static_cast<size_t>((row * 80 + col) * 2);
        ch = Load(m.video.text[at]);
        attr = Load(m.video.text[at + 1]);
    };
    auto blank = [&](int row, int col) {
        uint8_t ch, attr;
        cell(row, col, ch, attr);
        return (ch == ' ' || ch == 0 || ch == 0xFF) && ((attr >> 4) & 7) == 0;
    };
    int lastRow = -1;
    for (int row = 0; row < 25; ++row)
        for (int col = 0; col < 80; ++col)
            if (!blank(row, col)) lastRow = row;
    std::string out;
    for (int row = 0; row <= lastRow; ++row) {
        int end = 80;
        while (end > 0 && blank(row, end - 1)) --end;
        int pen = -1;
        for (int col = 0; col < end; ++col) {
            uint8_t ch, attr;
            cell(row, col, ch, attr);
            attr &= 0x7F;
            if (attr != pen) {
                out += attr == 0x07 ? std::string("\x1b[0m")
                                    : Sgr(depth, DacColour(m, AttributeDacIndex(m, attr & 15)),
                                          DacColour(m, AttributeDacIndex(m, (attr >> 4) & 7)));
                pen = attr;
            }
            char32_t c = Cp437ToUnicode(ch);
            AppendUtf8(out, c < 0x20 || (c >= 0x7F && c < 0xA0) ? U' ' : c);
        }
        out += pen >= 0 && pen != 0x07 ? "\x1b[0m\n" : "\n";
    }
    return out;
}

int RunTerminal(const std::string& name, ProgramMain main) {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO) || tcgetattr(STDIN_FILENO, &savedTermios) != 0) {
        std::cerr << name << ": standard input and output are not a terminal\n";
        return 1;
    }
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SdlAudio audio;
    MachineConfig config = audio.OpenForMachine();

    int wake[2];
    if (pipe(wake) != 0) {
        std::cerr << name << ": cannot make a pipe: " << std::strerror(errno) << "\n";
        return 1;
    }
    fcntl(wake[0], F_SETFL, O_NONBLOCK);
    fcntl(wake[1], F_SETFL, O_NONBLOCK);
    fcntl(wake[0], F_SETFD, FD_CLOEXEC);
    fcntl(wake[1], F_SETFD, FD_CLOEXEC);
    wakeWrite = wake[1];
    endSignals = 0;

    Machine& m = ResetMachine(config);
    const ColourDepth depth = TerminalColourDepth();
    Terminal terminal(m, depth);
    terminal.rawTermios_ = RawMode(savedTermios);
    m.hooks.execBegin = [&terminal] { terminal.Lend(); };
    m.hooks.execEnd = [&terminal] {
        terminal.Reclaim();
        WakeToLook();  // the screen is drawn whole again
    };

    struct sigaction action {}, oldInt{}, oldTerm{}, oldHup{}, oldWinch{};
    action.sa_handler = &OnSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &oldInt);
    sigaction(SIGTERM, &action, &oldTerm);
    sigaction(SIGHUP, &action, &oldHup);
    sigaction(SIGWINCH, &action, &oldWinch);

    m.hooks.screenChanged = &WakeToLook;

    terminal.Take();
    audio.Start(m);
    ProgramThread program;
    program.Start(main, [] {
        uint8_t b = kProgramEnded;
        if (write(wakeWrite, &b, 1) < 0) {
        }
    });

    KeyDecoder decoder;
    bool input = true;
    int endSignal = 0;
    int64_t drawnNs = INT64_MIN / 2;
    while (!program.Ended()) {
        int64_t now = NowNs(m);
        int64_t waitNs = terminal.NextLookInNs(now, drawnNs);
        if (int64_t deadline = decoder.DeadlineNs(); deadline >= 0)
            waitNs = waitNs < 0 ? deadline - now : std::min(waitNs, deadline - now);
        int timeout = waitNs < 0 ? -1 : static_cast<int>(std::clamp<int64_t>(waitNs / 1'000'000 + 1, 0, 1000));
        pollfd fds[2] = {{wake[0], POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
        bool watchInput = input && terminal.Taken();
        poll(fds, watchInput ? 2 : 1, timeout);
        if (fds[0].revents & POLLIN) {
            uint8_t got[64];
            ssize_t n = read(wake[0], got, sizeof got);
            for (ssize_t i = 0; i < n; ++i) {
                if (got[i] == kScreenChanged) continue;  // looked at below
                if (got[i] == SIGWINCH) {
                    terminal.Resized();
                } else if (got[i] != kProgramEnded && endSignal == 0) {
                    endSignal = got[i];
                    RequestEnd(128 + endSignal);
                    // An outside program holding the terminal ends with us. (Ctrl+C typed
                    // while it holds the terminal is its own and never comes here.)
                    if (endSignal == SIGTERM || endSignal == SIGHUP) SignalOutsideProgram(m, endSignal);
                }
            }
        }
        if (watchInput && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
            if (!terminal.ReadKeys(decoder)) {
                // The terminal went away: end as a hang-up would.
                input = false;
                if (endSignal == 0) {
                    endSignal = SIGHUP;
                    RequestEnd(128 + SIGHUP);
                }
            }
        }
        std::vector<KeyPair> keys;
        decoder.Expire(NowNs(m), keys);
        terminal.DeliverExpired(keys);
        if (now = NowNs(m); now - drawnNs >= kLookEveryNs && terminal.Draw(false)) drawnNs = now;
    }
    int code = program.Join();
    m.hooks.screenChanged = nullptr;
    audio.Close();
    terminal.Draw(true);
    terminal.Give();
    WriteAll(STDOUT_FILENO, FinalScreenText(m, depth));
    if (!program.Failure().empty()) std::cerr << name << ": " << program.Failure() << "\n";

    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGTERM, &oldTerm, nullptr);
    sigaction(SIGHUP, &oldHup, nullptr);
    sigaction(SIGWINCH, &oldWinch, nullptr);
    wakeWrite = -1;
    close(wake[0]);
    close(wake[1]);
    return endSignal ? 128 + endSignal : code;
}

}  // namespace pc::frontends
