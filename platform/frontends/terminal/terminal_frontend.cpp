#include "platform/frontends/terminal/terminal_frontend.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/timerfd.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <csignal>
#include <iostream>
#include <mutex>

#include "platform/console.h"
#include "platform/frontends/blink.h"
#include "platform/frontends/front_title.h"
#include "platform/frontends/host_signals.h"
#include "platform/frontends/message_text.h"
#include "platform/frontends/program_runner.h"
#include "platform/frontends/sdl/sdl_audio.h"
#include "platform/frontends/terminal/key_decoder.h"
#include "platform/frontends/terminal/screen_writer.h"
#include "platform/frontends/typed_keys.h"
#include "platform/machine/cp437.h"
#include "platform/machine/screen_render.h"

namespace pc::frontends {

using namespace pc::machine;

namespace {

// The screen is drawn no more often than this; it is looked at when the program changes it,
// when blinking text turns, and never at rest. The program's own flow draws a change as it
// goes to rest (a pause, a wait for a key), so that a screen changing at the program's pace
// costs no wake of the loop; a change it has not drawn so within the grace the loop draws.
constexpr int64_t kLookEveryNs = 14'000'000;
constexpr int64_t kRestGraceNs = 4'000'000;

// What the last words on a second end signal need: they give the terminal back. The handler
// runs on whichever thread the signal finds.
termios savedTermios;
char giveBackBytes[512];
size_t giveBackSize = 0;
std::atomic<bool> terminalTaken{false};

// What the terminal takes of `data` now, without waiting when `fd` never blocks; `size` when
// the terminal is gone. Async-signal-safe, as WriteAll.
size_t WriteSome(int fd, const char* data, size_t size) {
    size_t done = 0;
    while (done < size) {
        ssize_t n = write(fd, data + done, size - done);
        if (n > 0) done += static_cast<size_t>(n);
        else if (n < 0 && errno == EINTR) continue;
        else if (n < 0 && errno == EAGAIN) break;
        else return size;  // the terminal is gone
    }
    return done;
}

void WriteAll(int fd, const char* data, size_t size) {
    for (size_t done = WriteSome(fd, data, size); done < size; done += WriteSome(fd, data + done, size - done)) {
        pollfd p{fd, POLLOUT, 0};
        poll(&p, 1, 100);
    }
}

void WriteAll(int fd, const std::string& s) { WriteAll(fd, s.data(), s.size()); }

// The terminal of standard output opened once more, for writes that never block; its own
// open file, so the shell's stays as it was. -1 when it cannot be had.
int OpenOutputWithoutBlocking() {
    struct stat out{}, again{};
    char name[256];
    if (ttyname_r(STDOUT_FILENO, name, sizeof name) != 0 || fstat(STDOUT_FILENO, &out) != 0) return -1;
    int fd = open(name, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    if (fstat(fd, &again) != 0 || !S_ISCHR(again.st_mode) || again.st_rdev != out.st_rdev) {
        close(fd);
        return -1;
    }
    return fd;
}

// The terminal as it was: plain colours, the cursor shown, the user's screen again (or, where
// there is no second screen, a cleared one, so that nothing of the program's is left on it),
// and its title.
std::string GiveBackText(const TerminalCaps& caps) {
    return caps.plain + caps.showCursor + (caps.leaveScreen.empty() ? caps.clear : caps.leaveScreen) + caps.titlePop;
}

// The title's sequence, or nothing where the terminal shows none.
std::string TitleText(const TerminalCaps& caps, const std::string& title) {
    return caps.titleStart.empty() ? std::string() : caps.titleStart + title + caps.titleEnd;
}

// Async-signal-safe: a second end signal's last words, and the process ends.
void GiveBackNow() {
    if (!terminalTaken) return;
    WriteAll(STDOUT_FILENO, giveBackBytes, giveBackSize);
    tcsetattr(STDIN_FILENO, TCSANOW, &savedTermios);
}

termios RawMode(const termios& cooked) {
    termios raw = cooked;
    raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INLCR | IGNCR | INPCK | ISTRIP | IXON);
    raw.c_cflag |= CS8;
    // Ctrl+C still interrupts and Ctrl+Z still stops, as in any full-screen program: neither
    // program reads either as a key. Ctrl+\ becomes a key.
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    raw.c_cc[VQUIT] = _POSIX_VDISABLE;
    return raw;
}

void TerminalSize(int& columns, int& rows) {
    winsize ws{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
        columns = ws.ws_col;
        rows = ws.ws_row;
    } else {
        columns = kScreenColumns;
        rows = kScreenRows;
    }
}

// The loop's alarm for a change that the program's flow did not draw: armed at the change,
// disarmed by the drawing.
class LookTimer {
public:
    LookTimer() : fd_(timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC)) {}
    ~LookTimer() {
        if (fd_ >= 0) close(fd_);
    }
    LookTimer(const LookTimer&) = delete;
    LookTimer& operator=(const LookTimer&) = delete;

    bool Ok() const { return fd_ >= 0; }
    int Fd() const { return fd_; }
    void Arm(int64_t inNs) {
        inNs = std::max<int64_t>(inNs, 1);
        Set(itimerspec{{0, 0}, {static_cast<time_t>(inNs / 1'000'000'000), static_cast<long>(inNs % 1'000'000'000)}});
    }
    void Disarm() { Set(itimerspec{}); }
    void Drain() const {
        uint64_t expirations = 0;
        if (read(fd_, &expirations, sizeof expirations) < 0) expirations = 0;
    }

private:
    void Set(const itimerspec& when) {
        if (fd_ >= 0) timerfd_settime(fd_, 0, &when, nullptr);
    }
    const int fd_;
};

class Terminal {
public:
    Terminal(Machine& m, const TerminalCaps& caps, TitleWatch title)
        : m_(m),
          caps_(caps),
          rawTermios_(RawMode(savedTermios)),
          takeText_(caps.enterScreen + caps.hideCursor + caps.titlePush),
          giveText_(GiveBackText(caps)),
          writer_(caps),
          title_(std::move(title)),
          typed_(m),
          restOutput_(OpenOutputWithoutBlocking()) {}
    ~Terminal() {
        if (restOutput_ >= 0) close(restOutput_);
    }
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    // The first take.
    void Take() {
        std::lock_guard<std::mutex> hold(lock_);
        if (!stopped_) TakeLocked();
    }

    // The last give, at the end.
    void Give() {
        std::lock_guard<std::mutex> hold(lock_);
        GiveLocked();
    }

    // The outside program gets the terminal as it was; it comes back to us afterwards. What
    // was typed while it had the terminal and it left unread was meant for it, not for us.
    void Lend() {
        HostSignals::LeaveInterrupts(true);
        std::lock_guard<std::mutex> hold(lock_);
        lent_ = true;
        GiveLocked();
    }
    void Reclaim() {
        std::lock_guard<std::mutex> hold(lock_);
        tcflush(STDIN_FILENO, TCIFLUSH);
        lent_ = false;
        if (!stopped_) TakeLocked();
        HostSignals::LeaveInterrupts(false);
    }

    // A stop: the shell gets the terminal as it was, until the process goes on.
    void Stop() {
        std::lock_guard<std::mutex> hold(lock_);
        stopped_ = true;
        GiveLocked();
    }
    // The process goes on: the terminal taken again unless an outside program has it, and
    // drawn whole, for the shell wrote over it; after a stop from elsewhere, which could not
    // give the terminal back, its settings again.
    void GoOn() {
        std::lock_guard<std::mutex> hold(lock_);
        if (stopped_) {
            stopped_ = false;
            if (!lent_) TakeLocked();
        } else if (taken_) {
            taken_ = false;
            TakeLocked();
        }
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
        for (const KeyPair& k : keys) typed_.Push(k);
    }

    // The program took a key: what a paste left waiting follows it into the buffer.
    void KeyTaken() { typed_.HandOver(); }

    void DeliverExpired(const std::vector<KeyPair>& keys) {
        std::lock_guard<std::mutex> hold(lock_);
        Deliver(keys);
    }

    bool Taken() {
        std::lock_guard<std::mutex> hold(lock_);
        return taken_;
    }

    // What changed since the last frame, when the terminal is ours: on the loop's thread.
    void DrawIfDue() {
        std::lock_guard<std::mutex> hold(lock_);
        DrawLocked(NowNs(m_), false);
    }

    // The same on the program's flow as it goes to rest, which must not wait: not while the
    // loop holds the terminal, and what the terminal does not take at once is the loop's to
    // write. The alarm set at the change covers what is left undrawn.
    void DrawAtRest() {
        if (!DrawsAtRest()) return;
        std::unique_lock<std::mutex> hold(lock_, std::try_to_lock);
        if (hold.owns_lock()) DrawLocked(NowNs(m_), true);
    }

    // A change came, on whichever thread made it: the alarm for it, at the frame's end and
    // not before the program's flow has had the grace to draw it itself. When the program's
    // flow cannot draw, the loop is woken now, as it looks at every change.
    void ChangeCame(const WakePipe& wake) {
        if (!DrawsAtRest()) {
            wake.Post(Wake::ScreenChanged);
            return;
        }
        const int64_t now = NowNs(m_);
        lookTimer_.Arm(std::max(kRestGraceNs, drawnNs_.load(std::memory_order_relaxed) + kLookEveryNs - now));
    }

    int LookFd() const { return lookTimer_.Fd(); }
    void LookAlarmRang() const { lookTimer_.Drain(); }

    // How long the loop may wait before it looks at the machine again (-1: until woken or its
    // alarm rings).
    int64_t NextLookInNs(int64_t now) {
        std::lock_guard<std::mutex> hold(lock_);
        if (!taken_) return -1;
        bool blinkTurned = builder_.Blinks() && BlinkPhaseAt(now).characters != shownPhase_.characters;
        const bool changed = !DrawsAtRest() && m_.changed.load();
        if (dirty_ || blinkTurned || changed) return std::max<int64_t>(drawnNs_.load() + kLookEveryNs - now, 0);
        if (builder_.Blinks()) return NextBlinkTurnNs(now, 16) - now;
        return -1;
    }

private:
    bool DrawsAtRest() const { return lookTimer_.Ok() && restOutput_ >= 0; }

    // A change that comes before the frame is over is left to the alarm, set for the frame's
    // end. The alarm goes off before a change is taken: one made after that arms it again.
    void DrawLocked(int64_t now, bool atRest) {
        if (!taken_) return;
        if (!unwritten_.empty()) {
            if (atRest) return;  // the loop is about to write it
            WriteAll(STDOUT_FILENO, unwritten_);
            unwritten_.clear();
        }
        const int64_t frameEnd = drawnNs_.load() + kLookEveryNs;
        if (now < frameEnd) {
            if (m_.changed.load()) lookTimer_.Arm(frameEnd - now);
            return;
        }
        BlinkPhase phase = BlinkPhaseAt(now);
        bool blinkTurned = builder_.Blinks() && phase.characters != shownPhase_.characters;
        lookTimer_.Disarm();
        if (!(m_.changed.exchange(false) || dirty_ || blinkTurned)) return;
        dirty_ = false;
        shownPhase_ = phase;
        builder_.Build(m_, columns_, rows_, phase.characters, cells_, cursor_);
        std::string out, title;
        if (title_.Changed(m_, title)) out = TitleText(caps_, title);
        writer_.Update(cells_, cursor_, out);
        if (!atRest) {
            WriteAll(STDOUT_FILENO, out);
        } else if (size_t taken = WriteSome(restOutput_, out.data(), out.size()); taken < out.size()) {
            unwritten_ = out.substr(taken);
            lookTimer_.Arm(1);
        }
        drawnNs_.store(now);
    }

    // The settings first: in the background that stops the process until it is in front, so
    // that nothing is drawn over the shell.
    void TakeLocked() {
        if (taken_) return;
        tcsetattr(STDIN_FILENO, TCSADRAIN, &rawTermios_);
        WriteAll(STDOUT_FILENO, takeText_ + TitleText(caps_, title_.Now(m_)));
        TerminalSize(columns_, rows_);
        writer_.Reset(columns_, rows_);
        dirty_ = true;
        taken_ = true;
        terminalTaken = true;
    }

    void GiveLocked() {
        if (!taken_) return;
        // The frame's end first: the codes that give the terminal back must not land inside one.
        WriteAll(STDOUT_FILENO, unwritten_);
        unwritten_.clear();
        WriteAll(STDOUT_FILENO, giveText_);
        tcsetattr(STDIN_FILENO, TCSADRAIN, &savedTermios);
        taken_ = false;
        terminalTaken = false;
    }

    Machine& m_;
    const TerminalCaps& caps_;
    const termios rawTermios_;
    const std::string takeText_, giveText_;
    std::mutex lock_;
    bool taken_ = false, dirty_ = true;
    bool lent_ = false, stopped_ = false;
    int columns_ = kScreenColumns, rows_ = kScreenRows;
    CellBuilder builder_;
    ScreenWriter writer_;
    TitleWatch title_;  // under the lock
    TypedKeys typed_;
    std::vector<TermCell> cells_;
    TermCursor cursor_;
    BlinkPhase shownPhase_;
    LookTimer lookTimer_;
    std::atomic<int64_t> drawnNs_{INT64_MIN / 2};
    const int restOutput_;
    std::string unwritten_;  // the end of a frame the program's flow began
};

// Ctrl+Z or SIGTSTP: the terminal given back, then the stop the signal makes by itself. When
// the process goes on, SIGCONT brings the terminal back; a process group the shell has left is
// not stopped by the signal, and no SIGCONT comes.
void StopHere(Terminal& terminal) {
    terminal.Stop();
    if (!StopAsTheDefaultWould(SIGTSTP)) terminal.GoOn();
}

// Whether the program can run here: standard input and output a terminal (whose settings are
// kept to give back) that can move its cursor. Else one line on why.
bool Usable(const std::string& name, const TerminalCaps& caps) {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO) || tcgetattr(STDIN_FILENO, &savedTermios) != 0) {
        std::cerr << name << ": standard input and output are not a terminal\n";
        return false;
    }
    if (!caps.placesCursor) {
        const char* term = std::getenv("TERM");
        std::cerr << name << ": this terminal (TERM=" << QuotedForMessage(term ? term : "") << ") cannot move its cursor, which the"
                  << " screen needs; run " << name << " --window on a display, or in a terminal that can\n";
        return false;
    }
    return true;
}

// What the last words of a second end signal write, kept where the handler can reach it.
void KeepGiveBackText(const TerminalCaps& caps) {
    std::string giveBack = GiveBackText(caps);
    giveBackSize = std::min(giveBack.size(), sizeof giveBackBytes);
    std::copy_n(giveBack.data(), giveBackSize, giveBackBytes);
}

// The front end's thread while the program runs on its own: it waits for keys, signals and the
// program's end, hands keys over and draws what changed.
class FrontLoop {
public:
    FrontLoop(Machine& m, Terminal& terminal, const WakePipe& wake, HostSignals& signals)
        : m_(m), terminal_(terminal), wake_(wake), signals_(signals) {}

    // Until the program has ended; gives the signal that ended it, else 0.
    int Run(const ProgramThread& program) {
        while (!program.Ended()) {
            // The alarm's place is last, so that without one the input keeps its place.
            pollfd fds[3] = {{wake_.ReadEnd(), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}, {terminal_.LookFd(), POLLIN, 0}};
            bool watchInput = input_ && terminal_.Taken();
            if (!watchInput) fds[1].fd = -1;
            poll(fds, fds[2].fd >= 0 ? 3 : 2, TimeoutMs());
            if (fds[0].revents & POLLIN) Woken();
            if (watchInput && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) Typed();
            if (fds[2].revents & POLLIN) terminal_.LookAlarmRang();
            std::vector<KeyPair> keys;
            decoder_.Expire(NowNs(m_), keys);
            terminal_.DeliverExpired(keys);
            terminal_.DrawIfDue();
        }
        return endSignal_;
    }

private:
    // Until the next look the screen needs (a change waits out the frame since the last
    // drawing, blinking text its next turn), sooner when a lone Esc is about to become a key;
    // at rest until woken.
    int TimeoutMs() const {
        const int64_t now = NowNs(m_);
        int64_t waitNs = terminal_.NextLookInNs(now);
        if (int64_t deadline = decoder_.DeadlineNs(); deadline >= 0)
            waitNs = waitNs < 0 ? deadline - now : std::min(waitNs, deadline - now);
        return waitNs < 0 ? -1 : static_cast<int>(std::clamp<int64_t>(waitNs / 1'000'000 + 1, 0, 1000));
    }

    // Signals; the named wakes (the program's end, a change on the screen) only wake the loop.
    void Woken() {
        uint8_t got[64];
        size_t n = wake_.Read(got, sizeof got);
        for (size_t i = 0; i < n; ++i) {
            switch (got[i]) {
                case SIGWINCH: terminal_.Resized(); break;
                case SIGTSTP: StopHere(terminal_); break;
                case SIGCONT: terminal_.GoOn(); break;
                case SIGINT:
                case SIGTERM:
                case SIGHUP:
                    if (int status = signals_.Take()) EndBy(status - 128);
                    break;
                default: break;
            }
        }
    }

    void Typed() {
        if (terminal_.ReadKeys(decoder_)) return;
        // The terminal went away: end as a hang-up would.
        input_ = false;
        EndBy(SIGHUP);
    }

    void EndBy(int sig) {
        if (endSignal_ != 0) return;
        endSignal_ = sig;
        // An outside program holding the terminal ends with us. (Ctrl+C typed while it holds
        // the terminal is its own and never comes here.)
        AnswerEndSignal(m_, sig);
    }

    Machine& m_;
    Terminal& terminal_;
    const WakePipe& wake_;
    HostSignals& signals_;
    KeyDecoder decoder_;
    bool input_ = true;
    int endSignal_ = 0;
};

}  // namespace

std::string FinalScreenText(const Machine& m, const TerminalCaps& caps) {
    if (!IsTextMode(m.video.mode.load())) return {};
    const bool blinkEnabled = m.video.blinkEnabled.load();
    // A blinking character is left lit; with the blink off, bit 7 gives a bright background.
    auto cell = [&](int row, int col, uint8_t& ch, AttributeLook& look) {
        size_t at = static_cast<size_t>((row * kScreenColumns + col) * 2);
        ch = Load(m.video.text[at]);
        look = LookOf(Load(m.video.text[at + 1]), blinkEnabled);
    };
    auto blank = [&](int row, int col) {
        uint8_t ch;
        AttributeLook look;
        cell(row, col, ch, look);
        return (ch == ' ' || ch == 0 || ch == 0xFF) && look.background == 0;
    };
    int lastRow = -1;
    for (int row = 0; row < kScreenRows; ++row)
        for (int col = 0; col < kScreenColumns; ++col)
            if (!blank(row, col)) lastRow = row;
    constexpr int kPlain = 0x07;  // light grey on black: the terminal's own colours
    std::string out;
    for (int row = 0; row <= lastRow; ++row) {
        int end = kScreenColumns;
        while (end > 0 && blank(row, end - 1)) --end;
        int pen = -1;
        for (int col = 0; col < end; ++col) {
            uint8_t ch;
            AttributeLook look;
            cell(row, col, ch, look);
            uint32_t fg = DacColour(m, AttributeDacIndex(m, look.foreground));
            uint32_t bg = DacColour(m, AttributeDacIndex(m, look.background));
            if (int colours = look.background * 16 + look.foreground; colours != pen) {
                if (colours == kPlain) out += caps.plain;
                else AppendPen(out, caps, fg, bg);
                pen = colours;
            }
            AppendUtf8(out, GlyphFor(caps, TermCell{Cp437ToUnicode(ch), fg, bg}));
        }
        if (pen >= 0 && pen != kPlain) out += caps.plain;
        out += '\n';
    }
    return out;
}

int RunTerminal(const std::string& name, ProgramMain main, const StartPlace& place) {
    const TerminalCaps caps = ThisTerminalsCaps();
    if (!Usable(name, caps)) return 1;
    SdlAudio audio;
    MachineConfig config = audio.OpenForMachine();
    config.pack = place.pack;
    config.packNamed = place.named;
    WakePipe wake;
    if (!wake.Ok()) {
        std::cerr << name << ": cannot make a pipe: " << std::strerror(errno) << "\n";
        return 1;
    }

    Machine& m = ResetMachine(config);
    Terminal terminal(m, caps, TitleWatch(name, place.name));
    m.hooks.keyTaken = [&terminal] { terminal.KeyTaken(); };
    m.hooks.execBegin = [&terminal] { terminal.Lend(); };
    m.hooks.execEnd = [&terminal, &wake] {
        terminal.Reclaim();
        wake.Post(Wake::ScreenChanged);  // the screen is drawn whole again
    };
    // A change on the screen is drawn by the program's flow as it rests, else by the loop's
    // alarm; at rest the loop sleeps.
    m.hooks.screenChanged = [&terminal, &wake] { terminal.ChangeCame(wake); };
    m.hooks.programRests = [&terminal] { terminal.DrawAtRest(); };
    KeepGiveBackText(caps);
    HostSignals signals(&wake, {SIGWINCH, SIGTSTP, SIGCONT});
    HostSignals::SetLastWords(&GiveBackNow);

    terminal.Take();
    audio.Start(m);
    ProgramThread program;
    program.Start(main, [&wake] { wake.Post(Wake::ProgramEnded); });
    int endSignal = FrontLoop(m, terminal, wake, signals).Run(program);
    int code = program.Join();
    m.hooks.screenChanged = nullptr;
    m.hooks.programRests = nullptr;
    m.hooks.keyTaken = nullptr;
    audio.Close();
    terminal.Give();
    // After an end by signal the user's screen is left as it comes back; after the program's
    // own end its last screen stays readable below the command line.
    if (endSignal == 0) WriteAll(STDOUT_FILENO, FinalScreenText(m, caps));
    if (!program.Failure().empty()) std::cerr << name << ": " << program.Failure() << "\n";
    ExplainRun(name, m, audio.WhyNone());
    return endSignal ? 128 + endSignal : code;
}

}  // namespace pc::frontends
