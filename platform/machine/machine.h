// The emulated PC as plain state. The program thread changes it through the platform
// services; front ends read it and push keys. Memory and palette bytes are relaxed atomics so
// that a front end on another thread may read them while the program writes.
#pragma once
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/program.h"
#include "platform/timer.h"
#include "platform/video.h"

namespace pc::machine {

using Byte = std::atomic<uint8_t>;

inline uint8_t Load(const Byte& b) { return b.load(std::memory_order_relaxed); }
inline void Store(Byte& b, uint8_t v) { b.store(v, std::memory_order_relaxed); }

// Thrown through the program to end it; caught where the program was started.
struct ProgramEnd {
    int exitCode = 0;
};

enum class ClockKind { Virtual, Real };

// --- injected file faults ------------------------------------------------------------------
// Tests and pcrun make DOS file operations fail as a failing disk would: the N-th operation of
// a kind (counted from 1 over the run), or every write once the disk is full.
enum class FileOp : uint8_t { Create, Write, Close, Open, Read, Delete };
constexpr size_t kFileOpKinds = 6;
struct FileFaults {
    std::array<uint64_t, kFileOpKinds> failNth{};  // 0: that kind never fails
    std::array<int, kFileOpKinds> error{};         // the DOS error given; 0: the one a disk gives
    int64_t diskFullAfterBytes = -1;               // bytes written in all before the disk is full
};
struct FileFaultCounts {
    std::array<uint64_t, kFileOpKinds> done{};
    uint64_t bytesWritten = 0;
};

struct MachineConfig {
    ClockKind clock = ClockKind::Virtual;
    bool hasVesa = true;
    uint32_t videoMemoryKb = 1024;  // the VBE refuses modes that need more
    bool hasAdlib = true;
    bool hasAudio = true;
    uint32_t audioRateHz = 48000;
    bool mixAudio = false;  // build the mixer: a sound device, or an offline rendering
    Date fixedDate{};  // a year of 0 means the host's date
    FileFaults fileFaults{};
};

// --- clock -------------------------------------------------------------------------------
constexpr int64_t kRetracePeriodNs = 1'000'000'000 / 70;  // 70 Hz in text and VGA modes
constexpr int64_t kRetraceLengthNs = 64'000;              // two scan lines of vertical sync
constexpr int64_t kEmptyPollCostNs = 5'000;
constexpr int64_t kDacWriteCostNs = 1'000;  // one OUT to the DAC on the PC's bus

// The timer tick: PIT channel 0 divides its 1193182 Hz by 65536. Tick n is due at
// n x 65536 x 10^9 / 1193182 ns; that product leaves 64 bits after two hours of ticks, so it is
// taken in 128 bits, which holds for centuries of running.
constexpr int64_t kPitHz = 1'193'182;
constexpr int64_t kTickPeriodTimesPitHzNs = 65536LL * 1'000'000'000LL;
inline int64_t TickTimeNs(int64_t n) {
    return static_cast<int64_t>(static_cast<__int128>(n) * kTickPeriodTimesPitHzNs / kPitHz);
}
// The number of the last tick due at or before ns (0 before the first), without walking.
inline int64_t LastTickBy(int64_t ns) {
    if (ns < 0) return 0;
    return static_cast<int64_t>(((static_cast<__int128>(ns) + 1) * kPitHz - 1) / kTickPeriodTimesPitHzNs);
}

struct Clock {
    ClockKind kind = ClockKind::Virtual;
    std::atomic<int64_t> virtualNs{0};
    int64_t realStartNs = 0;
    int64_t pollDebtNs = 0;    // real clock: poll costs not yet slept off
    int64_t nextTick = 1;      // number of the next tick due
    uint8_t lastRetraceRead = 0;
    int sameRetraceReads = 0;
    int64_t dacBusyUntilNs = 0;  // real clock: where a burst of DAC writes would have got to
};

// --- video -------------------------------------------------------------------------------
constexpr size_t kTextMemoryBytes = 32 * 1024;
constexpr size_t kVideoMemoryBytes = 1024 * 1024;
constexpr uint32_t kWindowFunctionAddress = 0xC000'0F00;  // C000:0F00, in the video BIOS

struct VideoState {
    std::array<Byte, kTextMemoryBytes> text{};
    std::array<Byte, kVideoMemoryBytes> vram{};  // linear; planar modes use plane * 64 KiB
    std::atomic<uint16_t> mode{3};               // BIOS or VBE mode number
    std::atomic<uint16_t> width{720}, height{400};  // picture size of graphics modes
    std::atomic<uint16_t> bytesPerLine{160};
    std::atomic<uint16_t> bank{0};               // 64 KiB bank the A000h window shows
    std::atomic<uint8_t> cursorStart{0x06}, cursorEnd{0x07};
    std::atomic<uint8_t> cursorColumn{0}, cursorRow{0};  // BIOS cursor, from 0
    std::atomic<uint8_t> overscan{0};
    std::array<Byte, 16> attrPalette{};  // attribute controller palette registers
    uint8_t seqIndex = 0;
    uint8_t mapMask = 0x0F;
    uint8_t biosModeByte = 3;
    uint16_t crtcPort = 0x3D4;
};

// --- DAC -------------------------------------------------------------------------------------
struct VgaDac {
    std::array<Byte, 768> rgb{};  // six bits per component
    uint8_t readIndex = 0, writeIndex = 0;
    uint8_t readComponent = 0, writeComponent = 0;
    uint8_t lastMode = 0;  // 0 writing, 3 reading, as port 3C7h reports
    // A burst of data writes is logged as one event when it ends.
    int pendingEntries = 0, pendingComponents = 0;
    int pendingFirst = 0;
};

// --- text console ------------------------------------------------------------------------------
struct TextConsole {
    int column = 1, row = 1;  // cursor, from 1; column may be 81 after a write at the edge
    uint8_t attr = 0x07;
    int windowRight = 80;
};

// --- keyboard ------------------------------------------------------------------------------------
struct KeyPair {
    uint8_t character = 0, scanCode = 0;
};
constexpr size_t kKeyBufferSlots = 15;  // the BIOS buffer holds 15 keys

struct KeyboardBuffer {
    std::mutex lock;
    std::condition_variable arrived;
    std::deque<KeyPair> keys;
    bool scanPending = false;  // ReadKey gave 0; the scan code comes next
    // Keys or a scan code are waiting; kept under the lock, read without it by polls, which a
    // program in its key loop makes a hundred thousand times a second.
    std::atomic<bool> waiting{false};
    uint8_t pendingScan = 0;
    uint64_t keysRead = 0;  // keys taken from the buffer so far
};

// --- timer ---------------------------------------------------------------------------------------
struct TimerState {
    std::recursive_mutex interruptLock;  // held while interrupts are off and while a tick runs
    std::atomic<TickHandler> vector{nullptr};
    TickHandler biosVector = nullptr;
    int disableDepth = 0;   // program thread only
    bool inTick = false;
    int64_t bellOffNs = -1;  // a console bell stops here
};

// --- OPL2 status model -----------------------------------------------------------------------
struct Opl2 {
    std::array<uint8_t, 256> regs{};
    uint8_t address = 0;
    int64_t timer1StartNs = -1, timer2StartNs = -1;
    uint8_t flags = 0;  // status bits 6 and 5 latched by expired timers
};

// --- speaker -----------------------------------------------------------------------------------
struct Speaker {
    bool gate = false;
    uint32_t hz = 0;
};

// --- the front end's view into the run -------------------------------------------------------
struct Hooks {
    // The program found the keyboard empty (a poll that answered no, or a read that waits).
    std::function<void()> keyboardEmpty;
    // Virtual clock: the time the harness wants to be woken at (or -1), and the wake call.
    std::function<int64_t()> nextWakeNs;
    std::function<void()> wake;
    std::function<void()> execBegin, execEnd;
    std::function<void(std::string_view)> logLine;  // a finished event log line
};

// --- DOS files -----------------------------------------------------------------------------
struct DosFiles {
    // Scratch files the current directory refused, kept privately: DOS name -> host path.
    std::map<std::string, std::string> scratchFiles;
    bool scratchCleanupArranged = false;
    // The outside program Exec waits for (0 when none); the lock keeps a signal from reaching
    // its number once it was reaped.
    std::mutex outsideLock;
    int outsidePid = 0;
    FileFaultCounts faultCounts;
};

class Mixer;
class ModSource;

struct MusicState {
    std::shared_ptr<ModSource> loaded;  // loaded, not yet started
    bool playing = false;
};

struct Machine {
    MachineConfig config;
    Clock clock;
    VideoState video;
    VgaDac dac;
    TextConsole console;
    KeyboardBuffer keyboard;
    TimerState timer;
    Opl2 opl;
    Speaker speaker;
    Hooks hooks;
    MusicState music;
    DosFiles files;
    std::shared_ptr<Mixer> mixer;
    std::vector<std::function<void()>> exitChain;
    std::recursive_mutex logLock;        // the tick thread logs too
    std::atomic<bool> endRequested{false};
    std::atomic<int> endCode{0};
    bool exiting = false;                // the exit chain is running
    std::atomic<bool> changed{true};     // screen or palette changed since the front end looked
    std::mutex waitLock;                 // real clock: sleeps wake on key or end
    std::condition_variable waitWake;
};

// The one machine the platform services work on; every service asks for it, so the common
// case is inline.
extern Machine* currentMachine;
Machine& MakeFirstMachine();
inline Machine& TheMachine() {
    if (!currentMachine) [[unlikely]]
        return MakeFirstMachine();
    return *currentMachine;
}
// Replaces it with a fresh machine (tests, harness start).
Machine& ResetMachine(const MachineConfig& config);

// Runs a program on the machine: its body, then the exit chain; gives the exit code.
int RunProgram(ProgramMain main);
// Asks the program to end (window closed, signal, harness); it ends at its next service call.
void RequestEnd(int exitCode);
void RequestEnd(Machine& m, int exitCode);

// Passes a signal on to the outside program Exec waits for, when one runs (any thread).
void SignalOutsideProgram(Machine& m, int signalNumber);

// Time.
int64_t NowNs(Machine& m);
void AdvanceNs(Machine& m, int64_t ns);  // pauses and costs: virtual advances, real sleeps
// Throws ProgramEnd when an end was requested, but not while the exit chain or a tick handler
// runs (the end is taken when the handler returns). One relaxed load when no end is pending, so
// every service a busy program keeps calling checks.
void TakeEnd(Machine& m);
inline void CheckEnd(Machine& m) {
    if (m.endRequested.load(std::memory_order_relaxed)) [[unlikely]]
        TakeEnd(m);
}
bool InTickHandler();                    // this thread is running a tick handler
void RunDueTicks(Machine& m);            // virtual clock: ticks due by now, when allowed
void StartTimerThread(Machine& m);       // real clock: ticks from a thread of their own
void StopTimerThread(Machine& m);

// Devices' operations used across the machine.
void Log(Machine& m, std::string_view kind, std::string_view details);
void FlushDacLog(Machine& m);
void MarkChanged(Machine& m);
void SetMode(Machine& m, uint16_t mode);
void LoadDefaultPalette(Machine& m, uint16_t mode);
void PushKey(Machine& m, uint8_t character, uint8_t scanCode);  // false when full is dropped
bool KeyWaiting(Machine& m);
uint8_t OplStatus(Machine& m);
void OplWriteRegister(Machine& m, uint8_t reg, uint8_t value);
void SpeakerSet(Machine& m, bool gate, uint32_t hz);
void Bell(Machine& m);

// Text memory of the current text mode (B800h, or B000h in mode 7: the same memory here).
inline Byte* TextCell(Machine& m, int column, int row) {
    return &m.video.text[static_cast<size_t>(((row - 1) * 80 + (column - 1)) * 2)];
}
bool IsTextMode(uint16_t mode);

}  // namespace pc::machine
