#include "platform/machine/machine.h"

#include "platform/machine/cp437.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "platform/console.h"
#include "platform/machine/host_directory_disk.h"
#include "platform/machine/mixer.h"

namespace pc::machine {

namespace {
void BiosTickHandler() {}  // the vector the BIOS leaves: an interrupt return
}

std::unique_ptr<Machine> theMachine;

void NoMachine() {
    std::fputs("platform: a service was called with no machine made (ResetMachine comes first)\n", stderr);
    std::abort();
}

Machine::~Machine() { StopTimerThread(*this); }

void DropMachine() { theMachine.reset(); }

Machine& ResetMachine(const MachineConfig& config) {
    theMachine.reset();  // its timer thread stops before the new machine exists
    theMachine = std::make_unique<Machine>();
    Machine& m = *theMachine;
    m.config = config;
    UsePack(m, config.pack);
    StartClock(m, config.clock);
    m.timer.biosVector = &BiosTickHandler;
    m.timer.vector.store(&BiosTickHandler);
    if (config.hasAudio && config.mixAudio) m.mixer = std::make_shared<Mixer>(config.audioRateHz, config.hasAdlib);
    SetMode(m, 3);
    m.clock.nextTick = 1;
    return m;
}

void UsePack(Machine& m, std::shared_ptr<const PackDisk> pack) {
    m.config.pack = std::move(pack);
    m.files.disk = m.config.pack ? m.config.pack.get() : &HostDirectory();
}

const PackDisk& TheDisk() { return theMachine ? *theMachine->files.disk : HostDirectory(); }

void MarkChangedAndWake(Machine& m) {
    if (!m.changed.exchange(true, std::memory_order_relaxed) && m.hooks.screenChanged) m.hooks.screenChanged();
}

ShownFile ShownFileNow(Machine& m) {
    std::lock_guard<std::mutex> hold(m.shown.lock);
    return m.shown.file;
}

namespace {

// A byte that is not printable ASCII goes into the log as \xHH and a backslash as \\, so
// that an event is one line of plain text whatever a program handed it (a name read from a
// corrupted file, say).
void AppendEscaped(std::string& line, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    for (char ch : text) {
        auto b = static_cast<uint8_t>(ch);
        if (b == '\\') {
            line += "\\\\";
        } else if (b >= 0x20 && b < 0x7F) {
            line += ch;
        } else {
            line += "\\x";
            line += kHex[b >> 4];
            line += kHex[b & 15];
        }
    }
}

}  // namespace

void Log(Machine& m, std::string_view kind, std::string_view details) {
    if (!m.hooks.logLine) return;
    DeviceHold hold(m);
    if (kind != "dac") FlushDacLog(m);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%" PRId64 " ", NowNs(m) / 1'000'000);
    std::string line = stamp;
    AppendEscaped(line, kind);
    if (!details.empty()) {
        line += ' ';
        AppendEscaped(line, details);
    }
    m.hooks.logLine(line);
}

void RequestEnd(int exitCode) { RequestEnd(TheMachine(), exitCode); }

void RequestEnd(Machine& m, int exitCode) {
    m.endCode.store(exitCode);
    m.endRequested.store(true);
    // Under the locks the sleepers test the request under, so that none misses the wake.
    { std::lock_guard<std::mutex> hold(m.waitLock); }
    m.waitWake.notify_all();
    { std::lock_guard<std::mutex> hold(m.keyboard.lock); }
    m.keyboard.arrived.notify_all();
}

void TakeEnd(Machine& m) {
    if (InTickHandler() || m.exiting.load() || !m.endRequested.load()) return;
    throw ProgramEnd{m.endCode.load()};
}

int RunProgram(ProgramMain main) {
    Machine& m = TheMachine();
    int code = 0;
    m.exiting.store(false);
    try {
        CheckEnd(m);
        main();
    } catch (const ProgramEnd& end) {
        code = end.exitCode;
    }
    // An end taken while interrupts were held off must not lock the tick out for good.
    while (m.timer.disableDepth > 0) {
        --m.timer.disableDepth;
        m.timer.interruptLock.unlock();
    }
    m.exiting.store(true);
    while (!m.exitChain.empty()) {
        auto action = std::move(m.exitChain.back());
        m.exitChain.pop_back();
        try {
            action();
        } catch (const ProgramEnd&) {
            // An exit action that ends the program again only ends itself.
        }
    }
    FlushDacLog(m);
    Log(m, "exit", std::to_string(code));
    return code;
}

namespace {

// A DOS name as a message shows it: each byte as its code page 437 glyph, so that a name the
// program was given can hold nothing that acts on the terminal.
std::string Quoted(std::string_view name) {
    std::string out;
    for (unsigned char c : name) AppendUtf8(out, Cp437ToUnicode(c));
    return out;
}

}  // namespace

std::string RunErrorExplanation(const Machine& m) {
    if (m.runError == 0) return {};
    std::string meaning;
    switch (m.runError) {
        case 2: meaning = "file not found"; break;
        case 3: meaning = "path not found"; break;
        case 4: meaning = "too many open files"; break;
        case 5: meaning = "access denied"; break;
        case 6: meaning = "invalid file handle"; break;
        case 18: meaning = "no more files"; break;
        case 25: meaning = "seek error"; break;
        case 100: meaning = "disk read error"; break;
        case 101: meaning = "disk write error"; break;
        case 103: meaning = "file not open"; break;
        case 104: meaning = "file not open for input"; break;
        case 105: meaning = "file not open for output"; break;
        case 200: meaning = "division by zero"; break;
        case 201: meaning = "range check error"; break;
        case 202: meaning = "stack overflow"; break;
        case 203: meaning = "heap overflow: the memory asked for was not there"; break;
        case 204: meaning = "invalid pointer"; break;
        default: meaning = "an error the program does not answer itself"; break;
    }
    std::string words = meaning;
    const FileFailure& f = m.runErrorFile;
    if (!f.name.empty()) {
        std::string file = "the file " + Quoted(f.name);
        static const std::pair<const char*, const char*> kDone[] = {
            {"create", "created"}, {"create private", "created"}, {"open", "opened"}, {"read", "read"},
            {"write", "written"},  {"close", "closed"},           {"delete", "deleted"}, {"seek", "read"}};
        const char* done = "used";
        for (const auto& [what, participle] : kDone)
            if (f.what == what) done = participle;
        if (m.runError == 2) words = file + " was not found";
        else if (m.runError == 3) words = "the path of " + Quoted(f.name) + " was not found";
        else words = file + " could not be " + done + " (" + meaning + ")";
    }
    return "run-time error " + std::to_string(m.runError) + ": " + words;
}

}  // namespace pc::machine

namespace pc {

using namespace pc::machine;

void AddExitAction(std::function<void()> action) {
    TheMachine().exitChain.push_back(std::move(action));
}

void Halt(int exitCode) { throw ProgramEnd{exitCode}; }

void RunError(int code, const char* file, unsigned line) {
    Machine& m = TheMachine();
    // The address stands for the failing call: a segment from the source file, the line as
    // the offset.
    uint32_t segment = 0;
    for (const char* p = file; *p; ++p) segment = segment * 31 + static_cast<uint8_t>(*p);
    char text[64];
    std::snprintf(text, sizeof text, "Runtime error %d at %04X:%04X.", code,
                  static_cast<unsigned>(segment & 0xFFFF),
                  static_cast<unsigned>(line & 0xFFFF));
    m.runError = code;
    if (m.files.lastFailure.error == code) m.runErrorFile = m.files.lastFailure;
    m.exiting.store(true);  // the report must not be cut short by a pending end
    Write(text);
    WriteLine();
    m.exiting.store(false);
    throw ProgramEnd{code};
}

void LogEvent(std::string_view kind, std::string_view details) {
    Log(TheMachine(), kind, details);
}

}  // namespace pc
