#include "platform/frontends/headless/harness.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>

#include "platform/frontends/headless/dumps.h"
#include "platform/frontends/headless/script.h"
#include "platform/machine/mixer.h"
#include "platform/machine/screen_render.h"

namespace pc::headless {

using namespace pc::machine;

namespace {

constexpr int kEndedStatus = 124;
constexpr int kUsageStatus = 2;
constexpr int64_t kIdleEndNs = 5'000'000'000;

std::string Absolute(const std::string& path) {
    if (path.empty() || path[0] == '/') return path;
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd)) return path;
    return std::string(cwd) + "/" + path;
}

std::string DirectoryOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

// Feeds the script: each key when the program next finds the keyboard empty, a snap likewise;
// after a wait the next key is typed the moment the wait is over.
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
        error = "cannot write " + path + ": " + std::to_string(endNs / 1'000'000'000) +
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
    if (!ok) error = "cannot write " + path + ": " + std::strerror(errno);
    return ok;
}

}  // namespace

int RunHeadless(const HarnessOptions& options, ProgramMain main, std::string& error) {
    std::vector<ScriptToken> tokens;
    if (!ParseScript(options.script, tokens, error)) return kUsageStatus;

    std::string textFile = Absolute(options.textFile), attrFile = Absolute(options.attrFile);
    std::string pngFile = Absolute(options.pngFile), logFile = Absolute(options.logFile);
    std::string wavFile = Absolute(options.wavFile);
    char cwd[PATH_MAX];
    std::string snapDirectory = textFile.empty() ? (getcwd(cwd, sizeof cwd) ? cwd : ".") : DirectoryOf(textFile);

    std::unique_ptr<FILE, int (*)(FILE*)> log(nullptr, &std::fclose);
    if (!logFile.empty()) {
        std::string why;
        log.reset(OpenOutput(logFile, why));
        if (!log) {
            error = "cannot write the log file " + logFile;
            return kUsageStatus;
        }
    }
    if (!options.directory.empty() && chdir(options.directory.c_str()) != 0) {
        error = "cannot enter the directory " + options.directory + ": " + std::strerror(errno);
        return kUsageStatus;
    }

    MachineConfig config = options.base;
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

    int status = RunProgram(main);
    m.hooks = Hooks{};
    if (log && std::fclose(log.release()) != 0 && error.empty()) error = "cannot write the log file " + logFile;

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
    return status;
}

namespace {

void Usage(std::ostream& out) {
    out << "usage: pcrun [-C DIR] [-k SCRIPT]... [--text FILE] [--attr FILE] [--png FILE]\n"
           "             [--log FILE] [--wav FILE] [--no-vesa] [--no-adlib] [--no-audio]\n"
           "             [--limit MS] [--date YYYY-MM-DD] [--vram KB] morvanti|appgen\n";
}

}  // namespace

int PcrunMain(int argc, char** argv, const std::vector<ProgramEntry>& programs) {
    HarnessOptions options;
    std::string programName;
    auto fail = [](const std::string& message) {
        std::cerr << "pcrun: " << message << "\n";
        return kUsageStatus;
    };
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&](std::string& into) {
            if (i + 1 >= argc) return false;
            into = argv[++i];
            return true;
        };
        std::string v;
        if (arg == "-C") {
            if (!value(options.directory)) return fail("option -C needs a directory");
        } else if (arg == "-k") {
            if (!value(v)) return fail("option -k needs a script");
            options.script += options.script.empty() ? v : " " + v;
        } else if (arg == "--text") {
            if (!value(options.textFile)) return fail("option --text needs a file");
        } else if (arg == "--attr") {
            if (!value(options.attrFile)) return fail("option --attr needs a file");
        } else if (arg == "--png") {
            if (!value(options.pngFile)) return fail("option --png needs a file");
        } else if (arg == "--log") {
            if (!value(options.logFile)) return fail("option --log needs a file");
        } else if (arg == "--wav") {
            if (!value(options.wavFile)) return fail("option --wav needs a file");
        } else if (arg == "--no-vesa") {
            options.hasVesa = false;
        } else if (arg == "--no-adlib") {
            options.hasAdlib = false;
        } else if (arg == "--no-audio") {
            options.hasAudio = false;
            options.hasAdlib = false;
        } else if (arg == "--limit") {
            if (!value(v)) return fail("option --limit needs a number of milliseconds");
            char* end = nullptr;
            long long ms = std::strtoll(v.c_str(), &end, 10);
            if (v.empty() || *end || ms < 0) return fail("option --limit needs a number of milliseconds, not '" + v + "'");
            options.limitMs = ms;
        } else if (arg == "--vram") {
            if (!value(v)) return fail("option --vram needs a number of KiB");
            char* end = nullptr;
            long kb = std::strtol(v.c_str(), &end, 10);
            if (v.empty() || *end || kb < 256 || kb > 1024)
                return fail("option --vram needs a number of KiB from 256 to 1024, not '" + v + "'");
            options.base.videoMemoryKb = static_cast<uint32_t>(kb);
        } else if (arg == "--date") {
            if (!value(v)) return fail("option --date needs YYYY-MM-DD");
            unsigned y = 0, mo = 0, d = 0;
            if (std::sscanf(v.c_str(), "%4u-%2u-%2u", &y, &mo, &d) != 3 || mo < 1 || mo > 12 || d < 1 || d > 31)
                return fail("option --date needs YYYY-MM-DD, not '" + v + "'");
            options.base.fixedDate = {static_cast<uint16_t>(y), static_cast<uint8_t>(mo), static_cast<uint8_t>(d), 0};
        } else if (arg == "-h" || arg == "--help") {
            Usage(std::cout);
            return 0;
        } else if (!arg.empty() && arg[0] == '-') {
            return fail("unknown option '" + arg + "'");
        } else if (programName.empty()) {
            programName = arg;
        } else {
            return fail("more than one program named: '" + programName + "' and '" + arg + "'");
        }
    }
    if (programName.empty()) {
        Usage(std::cerr);
        return kUsageStatus;
    }
    ProgramMain main = nullptr;
    for (const ProgramEntry& p : programs)
        if (programName == p.name) main = p.main;
    if (!main) return fail("unknown program '" + programName + "'");
    std::string error;
    int status = RunHeadless(options, main, error);
    if (!error.empty()) {
        std::cerr << "pcrun: " << error << "\n";
        if (status == 0) status = 1;
    }
    return status;
}

}  // namespace pc::headless
