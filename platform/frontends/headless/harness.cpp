#include "platform/frontends/headless/harness.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <thread>
#include <utility>

#include "platform/frontends/headless/dumps.h"
#include "platform/frontends/headless/script.h"
#include "platform/frontends/host_signals.h"
#include "platform/frontends/host_paths.h"
#include "platform/frontends/message_text.h"
#include "platform/machine/mixer.h"
#include "platform/machine/screen_render.h"
#include "platform/pack/start_place.h"

namespace pc::headless {

using namespace pc::machine;
using frontends::AbsolutePath;
using frontends::DirectoryOf;
using frontends::QuotedForMessage;

namespace {

constexpr int kEndedStatus = 124;
constexpr int64_t kIdleEndNs = 5'000'000'000;

// Why a file could not be written at the end of the run, or "" when it can be: a file there
// must be writable and no directory; a new one needs a writable directory to be made in.
// Nothing is created or emptied: a run refused later leaves no files behind.
std::string WhyNotWritable(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return std::strerror(EISDIR);
        return access(path.c_str(), W_OK) == 0 ? "" : std::strerror(errno);
    }
    std::string directory = DirectoryOf(path);
    int e = 0;
    if (stat(directory.c_str(), &st) != 0) e = errno;
    else if (!S_ISDIR(st.st_mode)) e = ENOTDIR;
    else if (access(directory.c_str(), W_OK | X_OK) != 0) e = errno;
    return e ? QuotedForMessage(directory) + ": " + std::strerror(e) : "";
}

// The first output of the run that could not be written, as a line naming its option and
// path; "" when all can be. Snaps go to snapDirectory.
std::string CheckOutputs(const HarnessOptions& options, const std::vector<ScriptToken>& tokens,
                         const std::string& snapDirectory) {
    const std::pair<const char*, const std::string*> files[] = {
        {"--text", &options.textFile}, {"--attr", &options.attrFile}, {"--png", &options.pngFile},
        {"--log", &options.logFile},   {"--wav", options.hasAudio ? &options.wavFile : nullptr}};
    for (const auto& [option, path] : files) {
        if (!path || path->empty()) continue;
        std::string file = AbsolutePath(*path), why = WhyNotWritable(file);
        if (!why.empty())
            return std::string("option ") + option + ": cannot write " + QuotedForMessage(file) + ": " + why;
    }
    for (const ScriptToken& t : tokens) {
        if (t.kind != ScriptToken::Kind::Snap) continue;
        for (const char* extension : {".txt", ".attr", ".png"}) {
            std::string file = snapDirectory + "/" + t.name + extension, why = WhyNotWritable(file);
            if (!why.empty())
                return "option -k: cannot write " + QuotedForMessage(file) + " for snap:" + QuotedForMessage(t.name) +
                       ": " + why;
        }
    }
    return "";
}

// Feeds the script: each key when the program next finds the keyboard empty, a snap likewise;
// after a wait the next key is typed the moment the wait is over, and the token after that one
// waits for an empty keyboard again.
struct ScriptRunner {
    explicit ScriptRunner(Machine& machine) : m(machine) {}
    Machine& m;
    std::vector<ScriptToken> tokens;
    size_t next = 0;
    int64_t waitUntilNs = -1;
    int64_t limitNs = -1;
    int64_t idleSinceNs = -1;
    uint64_t keysReadAtIdle = 0;
    std::string snapDirectory;
    std::string error;

    void Type(const ScriptToken& t) { PushKey(m, t.character, t.scanCode); }

    void Snap(const std::string& name) {
        std::string base = snapDirectory + "/" + name;
        Picture picture;
        RenderPicture(m, picture);
        std::string e;
        if (!WriteFile(base + ".txt", TextDump(m), e) || !WriteFile(base + ".attr", AttrDump(m), e) ||
            !WritePng(base + ".png", picture, e))
            error = e;
    }

    // A wait that follows a key or a snap starts at once.
    void StartWaits(int64_t now) {
        while (waitUntilNs < 0 && next < tokens.size() && tokens[next].kind == ScriptToken::Kind::Wait)
            waitUntilNs = now + tokens[next++].ms * 1'000'000;
    }

    void KeyboardEmpty() {
        int64_t now = NowNs(m);
        if (waitUntilNs >= 0) return;
        // A wait that ended during the cost of the poll that called us has typed its key since
        // the poll answered no: the keyboard is no longer empty, and the next token waits until
        // the program has read that key.
        if (KeyWaiting(m)) return;
        while (next < tokens.size()) {
            const ScriptToken& t = tokens[next++];
            if (t.kind == ScriptToken::Kind::Snap) {
                Snap(t.name);
                StartWaits(now);
                if (waitUntilNs >= 0) return;
                continue;
            }
            if (t.kind == ScriptToken::Kind::Wait) {
                --next;
                StartWaits(now);
                return;
            }
            Type(t);
            StartWaits(now);
            return;
        }
        uint64_t keysRead = m.keyboard.keysRead;
        if (idleSinceNs < 0 || keysRead != keysReadAtIdle) {
            idleSinceNs = now;
            keysReadAtIdle = keysRead;
        } else if (now - idleSinceNs >= kIdleEndNs) {
            RequestEnd(kEndedStatus);
        }
    }

    int64_t NextWakeNs() const {
        if (waitUntilNs < 0) return limitNs;
        if (limitNs < 0) return waitUntilNs;
        return std::min(waitUntilNs, limitNs);
    }

    void Wake() {
        int64_t now = NowNs(m);
        if (limitNs >= 0 && now >= limitNs) {
            RequestEnd(kEndedStatus);
            return;
        }
        if (waitUntilNs < 0 || now < waitUntilNs) return;
        waitUntilNs = -1;
        if (next < tokens.size() && tokens[next].kind == ScriptToken::Kind::Key) {
            Type(tokens[next++]);  // type-ahead: whatever the program is doing
            StartWaits(now);
        }
    }
};

// The sound of the whole run, rendered and written in blocks. A WAV file counts its bytes in
// 32 bits, which a run of more than twelve hours at 48 kHz would pass: that is refused.
bool WriteWav(const std::string& path, Mixer& mixer, int64_t endNs, std::string& error) {
    uint32_t rate = mixer.RateHz();
    auto frames = static_cast<uint64_t>(static_cast<__int128>(std::max<int64_t>(endNs, 0)) * rate / 1'000'000'000);
    constexpr uint64_t kMostDataBytes = 0xFFFF'FFFFu - 36;
    if (frames * 2 > kMostDataBytes) {
        error = "cannot write " + QuotedForMessage(path) + ": " + std::to_string(endNs / 1'000'000'000) +
                " s of sound is more than a WAV file holds (" + std::to_string(kMostDataBytes / 2 / rate) + " s)";
        return false;
    }
    FILE* f = OpenOutput(path, error);
    if (!f) return false;
    std::string header;
    auto put32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) header += static_cast<char>(v >> (8 * i)); };
    auto put16 = [&](uint16_t v) { header += static_cast<char>(v & 0xFF); header += static_cast<char>(v >> 8); };
    auto bytes = static_cast<uint32_t>(frames * 2);
    header += "RIFF";
    put32(36 + bytes);
    header += "WAVEfmt ";
    put32(16);
    put16(1);
    put16(1);
    put32(rate);
    put32(rate * 2);
    put16(2);
    put16(16);
    header += "data";
    put32(bytes);
    bool ok = std::fwrite(header.data(), 1, header.size(), f) == header.size();
    std::vector<int16_t> block(65536);
    mixer.SetStartNs(0);
    for (uint64_t done = 0; ok && done < frames;) {
        auto n = static_cast<size_t>(std::min<uint64_t>(frames - done, block.size()));
        mixer.Render(block.data(), n);
        ok = std::fwrite(block.data(), sizeof block[0], n, f) == n;
        done += n;
    }
    ok = std::fclose(f) == 0 && ok;
    if (!ok) error = "cannot write " + QuotedForMessage(path) + ": " + std::strerror(errno);
    return ok;
}

// --- the overseer ----------------------------------------------------------------------------
// End signals and the watchdog reach the run from a thread of their own: a signal handler may
// do little more than write to a pipe, and a program stuck in a loop never looks at the real
// clock. Either asks the program to end, as a closed window does; a run that has not ended a
// few seconds later is stopped on the spot, with a line on standard error.

constexpr int64_t kGraceMs = 5000;

class Overseer {
public:
    Overseer(Machine& m, int64_t watchdogSeconds) : m_(m) {
        if (!pipe_.Ok()) {
            std::cerr << "pcrun: cannot make a pipe: " << std::strerror(errno) << "; no watchdog, no end signals\n";
            return;
        }
        signals_.emplace(&pipe_);
        thread_ = std::thread([this, watchdogSeconds] { Watch(watchdogSeconds); });
    }

    ~Overseer() {
        if (!pipe_.Ok()) return;
        signals_.reset();
        pipe_.Post(frontends::Wake::RunOver);
        thread_.join();
    }

    Overseer(const Overseer&) = delete;
    Overseer& operator=(const Overseer&) = delete;

private:
    void Watch(int64_t watchdogSeconds) {
        auto start = std::chrono::steady_clock::now();
        auto elapsedMs = [start] {
            return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                .count();
        };
        int64_t watchdogMs = watchdogSeconds > 0 ? std::min<int64_t>(watchdogSeconds, INT64_MAX / 1000) * 1000 : -1;
        int64_t stopMs = -1;  // the moment a run asked to end is stopped hard
        int stopStatus = 0;
        for (;;) {
            int64_t due = stopMs >= 0 ? stopMs : watchdogMs;
            int timeout = due < 0 ? -1 : static_cast<int>(std::clamp<int64_t>(due - elapsedMs(), 0, INT_MAX));
            pollfd p{pipe_.ReadEnd(), POLLIN, 0};
            if (poll(&p, 1, timeout) > 0) {
                uint8_t got[16];
                size_t n = pipe_.Read(got, sizeof got);
                for (size_t i = 0; i < n; ++i) {
                    if (got[i] == frontends::ByteOf(frontends::Wake::RunOver)) return;
                    if (stopMs >= 0 || !frontends::IsSignalByte(got[i])) continue;
                    stopStatus = 128 + got[i];
                    stopMs = elapsedMs() + kGraceMs;
                    frontends::AnswerEndSignal(m_, got[i]);
                }
                continue;
            }
            if (stopMs >= 0 && elapsedMs() >= stopMs) {
                std::cerr << "pcrun: the run did not end within " << kGraceMs / 1000
                          << " s of being asked to; stopped\n";
                _exit(stopStatus);
            }
            if (stopMs < 0 && watchdogMs >= 0 && elapsedMs() >= watchdogMs) {
                std::cerr << "pcrun: the run took more than " << watchdogSeconds
                          << " s of real time; ended by the watchdog (--watchdog SECONDS, 0 for none)\n";
                stopStatus = kEndedStatus;
                stopMs = elapsedMs() + kGraceMs;
                RequestEnd(m_, stopStatus);
                SignalOutsideProgram(m_, SIGTERM);
            }
        }
    }

    Machine& m_;
    frontends::WakePipe pipe_;
    std::optional<frontends::HostSignals> signals_;
    std::thread thread_;
};

}  // namespace

int RunHeadless(const HarnessOptions& options, ProgramMain main, std::string& error) {
    std::vector<ScriptToken> tokens;
    if (!ParseScript(options.script, tokens, error)) return kUsageStatus;

    std::string textFile = AbsolutePath(options.textFile), attrFile = AbsolutePath(options.attrFile);
    std::string pngFile = AbsolutePath(options.pngFile), logFile = AbsolutePath(options.logFile);
    std::string wavFile = AbsolutePath(options.wavFile);
    char cwd[PATH_MAX];
    std::string snapDirectory = textFile.empty() ? (getcwd(cwd, sizeof cwd) ? cwd : ".") : DirectoryOf(textFile);

    error = CheckOutputs(options, tokens, snapDirectory);
    if (!error.empty()) return kUsageStatus;
    if (!options.directory.empty() && chdir(options.directory.c_str()) != 0) {
        error = "cannot enter the directory " + QuotedForMessage(options.directory) + ": " + std::strerror(errno);
        return kUsageStatus;
    }

    frontends::StartPlace place;
    std::string placeError;
    if (int status = frontends::OpenStartPlace(options.arguments, options.place, place, placeError)) {
        error = options.programName + ": " + placeError;
        return status;
    }
    // The log is made only once nothing else can refuse the run.
    std::unique_ptr<FILE, int (*)(FILE*)> log(nullptr, &std::fclose);
    if (!logFile.empty()) {
        std::string why;
        log.reset(OpenOutput(logFile, why));
        if (!log) {
            error = "cannot write the log file " + QuotedForMessage(logFile);
            return kUsageStatus;
        }
    }

    MachineConfig config = options.base;
    config.pack = place.pack;
    config.packNamed = place.named;
    config.clock = ClockKind::Virtual;
    config.hasVesa = options.hasVesa;
    config.hasAdlib = options.hasAdlib;
    config.hasAudio = options.hasAudio;
    config.mixAudio = !wavFile.empty() && options.hasAudio;
    Machine& m = ResetMachine(config);

    ScriptRunner runner{m};
    runner.tokens = std::move(tokens);
    runner.snapDirectory = snapDirectory;
    runner.limitNs = options.limitMs < 0 ? -1 : std::min<int64_t>(options.limitMs, INT64_MAX / 1'000'000) * 1'000'000;
    runner.StartWaits(0);
    m.hooks.keyboardEmpty = [&runner] { runner.KeyboardEmpty(); };
    m.hooks.nextWakeNs = [&runner] { return runner.NextWakeNs(); };
    m.hooks.wake = [&runner] { runner.Wake(); };
    if (log) {
        m.hooks.logLine = [f = log.get()](std::string_view line) {
            std::fwrite(line.data(), 1, line.size(), f);
            std::fputc('\n', f);
        };
    }

    int status = 0;
    {
        Overseer overseer(m, options.watchdogSeconds);
        status = RunProgram(main);
    }
    m.hooks = Hooks{};
    if (!place.leftOut.empty()) std::fprintf(stderr, "%s: %s\n", options.programName.c_str(), place.leftOut.c_str());
    if (log && std::fclose(log.release()) != 0 && error.empty())
        error = "cannot write the log file " + QuotedForMessage(logFile);

    std::string e;
    Picture picture;
    bool ok = runner.error.empty();
    if (!ok) e = runner.error;
    if (ok && !textFile.empty()) ok = WriteFile(textFile, TextDump(m), e);
    if (ok && !attrFile.empty()) ok = WriteFile(attrFile, AttrDump(m), e);
    if (ok && !pngFile.empty()) {
        RenderPicture(m, picture);
        ok = WritePng(pngFile, picture, e);
    }
    if (ok && !wavFile.empty() && m.mixer) ok = WriteWav(wavFile, *m.mixer, NowNs(m), e);
    if (!ok) error = e;
    if (std::string words = RunErrorExplanation(m); !words.empty())
        std::cerr << "pcrun: " << options.programName << ": " << words << "\n";
    return status;
}

}  // namespace pc::headless
