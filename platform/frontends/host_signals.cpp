/*
 * Passes signals from a handler to a loop that reads a pipe. HostSignals sets the shared atomics
 * and then installs OnSignal through SignalCatch; the handler writes a signal's number to the
 * pipe, and Take turns the first end signal into an exit status. A handler gets no object to work
 * on, so this state belongs to the whole process, which is why only one HostSignals may live at a
 * time.
 */
#include "platform/frontends/host_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "platform/machine/machine.h"

namespace pc::frontends {

namespace {

// Shared with the handler, which runs on whichever thread the signal finds: atomics that take
// no lock are safe in it and between the threads.
std::atomic<int> firstEnd{0};
std::atomic<bool> leaveInterrupts{false};
std::atomic<int> continues{0};  // SIGCONTs seen
std::atomic<int> wakeFd{-1};
std::atomic<void (*)()> lastWordsHook{nullptr};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free &&
              std::atomic<void (*)()>::is_always_lock_free);

void OnSignal(int sig) {
    // The write below may change errno, and the code the signal broke into may be about to read
    // its own.
    int savedErrno = errno;
    if (sig == SIGINT && leaveInterrupts) return;  // the outside program got it from the terminal
    if (sig == SIGCONT) ++continues;
    if (HostSignals::IsEnd(sig)) {
        int expected = 0;
        // The exchange succeeds just for the first end signal, even when two threads are in the
        // handler at once; a SIGTERM (15) that comes later ends the process with 143.
        if (!firstEnd.compare_exchange_strong(expected, sig)) {
            if (auto lastWords = lastWordsHook.load()) lastWords();
            _exit(128 + sig);
        }
    }
    // On a full pipe the byte is lost, but firstEnd still holds an end signal for Take.
    if (int fd = wakeFd; fd >= 0) {
        auto b = static_cast<uint8_t>(sig);
        if (write(fd, &b, 1) < 0) {
        }
    }
    errno = savedErrno;
}

}  // namespace

WakePipe::WakePipe() {
    if (pipe2(ends_, O_CLOEXEC | O_NONBLOCK) != 0) ends_[0] = ends_[1] = -1;
}

WakePipe::~WakePipe() {
    for (int fd : ends_)
        if (fd >= 0) close(fd);
}

void WakePipe::Post(Wake wake) const {
    // A full pipe already holds a wake-up.
    uint8_t byte = ByteOf(wake);
    if (ends_[1] >= 0 && write(ends_[1], &byte, 1) < 0) {
    }
}

size_t WakePipe::Read(uint8_t* bytes, size_t room) const {
    ssize_t n = ends_[0] >= 0 ? read(ends_[0], bytes, room) : -1;
    return n > 0 ? static_cast<size_t>(n) : 0;
}

SignalCatch::SignalCatch(const std::vector<int>& signals, void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    for (int sig : signals) {
        Saved s{sig, {}};
        sigaction(sig, nullptr, &s.action);
        if (s.action.sa_handler == SIG_IGN) continue;  // a signal the process was started to ignore
        sigaction(sig, &action, nullptr);
        saved_.push_back(s);
    }
}

SignalCatch::~SignalCatch() {
    for (const Saved& s : saved_) sigaction(s.sig, &s.action, nullptr);
}

HostSignals::HostSignals(const WakePipe* pipe, std::initializer_list<int> others) {
    firstEnd = 0;
    leaveInterrupts = false;
    wakeFd = pipe && pipe->Ok() ? pipe->WriteEnd() : -1;
    std::vector<int> all = {SIGINT, SIGTERM, SIGHUP};
    all.insert(all.end(), others.begin(), others.end());
    // This comes last because a signal may arrive as soon as the handler is in place, and it needs
    // the state set above.
    catch_.emplace(all, &OnSignal, SA_RESTART);  // a read or write the signal breaks into goes on
}

HostSignals::~HostSignals() {
    catch_.reset();
    wakeFd = -1;
    lastWordsHook = nullptr;
    leaveInterrupts = false;
}

int HostSignals::Take() {
    if (firstEnd == 0 || taken_) return 0;
    // firstEnd stays set, so a later end signal still counts as the second.
    taken_ = true;
    return 128 + firstEnd;
}

void HostSignals::LeaveInterrupts(bool leave) { leaveInterrupts = leave; }

void HostSignals::SetLastWords(void (*lastWords)()) { lastWordsHook = lastWords; }

void AnswerEndSignal(machine::Machine& m, int sig) {
    machine::RequestEnd(m, 128 + sig);
    if (sig == SIGTERM || sig == SIGHUP) machine::SignalOutsideProgram(m, sig);
}

bool StopAsTheDefaultWould(int sig) {
    struct sigaction plain {}, ours{};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    // With the handler still in place, raise would run it and the process would not stop.
    sigaction(sig, &plain, &ours);
    int before = continues;
    raise(sig);
    sigaction(sig, &ours, nullptr);
    return continues != before;
}

}  // namespace pc::frontends
