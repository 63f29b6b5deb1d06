// The emulated PC as plain state. The program thread changes it through the platform
// services; front ends read it and push keys. Memory and palette bytes are relaxed atomics so
// that a front end on another thread may read them while the program writes.
//
// On the real clock the tick handler runs on the timer's thread. What it may reach is shared
// safely: the ports, the devices behind them and the event log under the machine's device
// lock (DeviceHold), the keyboard buffer under its own, the sound under the mixer's. The
// bookkeeping of the program's own flow (busy time not yet slept off, the retrace reads, the
// end of a DAC burst) belongs to the program's thread alone: the tick thread neither reads
// nor changes it.
#pragma once
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "platform/console.h"
#include "platform/dos.h"
#include "platform/machine/dos_names.h"
#include "platform/machine/pack_disk.h"
#include "platform/piece.h"
#include "platform/program.h"
#include "platform/timer.h"
#include "platform/video.h"

namespace pc::machine {

using Byte = std::atomic<uint8_t>;

inline uint8_t Load(const Byte& b) { return b.load(std::memory_order_relaxed); }
inline void Store(Byte& b, uint8_t v) { b.store(v, std::memory_order_relaxed); }

// Video and text memory bytes are lock-free one-byte atomics with nothing around them, so a
// block move (a picture's row, a saved screen, cells of text) goes in as one plain copy rather
// than a relaxed store per byte, which cost more than decoding a picture. A front end reading
// meanwhile sees a row half moved, as it would with the byte loop, and the next frame shows it
// whole. A build under the thread sanitizer keeps the store per byte: its run-time library
// intercepts a memcpy of a size it cannot see, even where it is told to leave a function alone.
#if defined(__SANITIZE_THREAD__)
#define PC_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define PC_THREAD_SANITIZER 1
#endif
#endif
static_assert(sizeof(Byte) == 1 && Byte::is_always_lock_free);
inline void CopyIntoVideoMemory(Byte* to, const uint8_t* from, size_t count) {
#ifdef PC_THREAD_SANITIZER
    for (size_t i = 0; i < count; ++i) to[i].store(from[i], std::memory_order_relaxed);
#else
    std::memcpy(static_cast<void*>(to), from, count);
#endif
}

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

class PackDisk;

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
    // The program's own installed data (a pack in it keeps its scratch files privately);
    // empty: the folder the build installs it in, found from where the running program is.
    std::string ownDataDirectory{};
    // An archive's files, the disk of the DOS file services in place of the current directory:
    // read-only, and nothing in it runs. None: the current directory itself.
    std::shared_ptr<const PackDisk> pack{};
    bool packNamed = false;  // the pack or directory was named on the command line
    // The DOS name of the one file a front end that takes a piece away asks the program to
    // show; empty for a front end that shows the screen itself.
    std::string pieceName{};
};

// --- clock -------------------------------------------------------------------------------
constexpr int64_t kRetracePeriodNs = 1'000'000'000 / 70;  // 70 Hz in text and VGA modes
constexpr int64_t kRetraceLengthNs = 64'000;              // two scan lines of vertical sync
constexpr int64_t kEmptyPollCostNs = 5'000;  // a BIOS keyboard call (INT 16h) on a 386
constexpr int64_t kPortReadCostNs = 1'000;  // one IN on the PC's ISA bus
constexpr int64_t kDacWriteCostNs = 1'000;  // one OUT to the DAC on the PC's bus
// The real clock lets the program's own time run ahead of real time and sleeps the difference
// off later, in one sleep instead of thousands. Busy time (empty polls, port reads, spins) is
// slept off once it reaches this step: less than a VGA frame, so no screen shows the bursts.
constexpr int64_t kBusySleepStepNs = 10'000'000;
// A program that only polls the keyboard, with short pauses between its polls, waits for a key
// and shows nothing meanwhile: its time runs up to this far ahead before it sleeps, and the
// sleep ends at once when a key comes that one of its polls would have seen. A wake-up costs
// far more than the polls.
constexpr int64_t kWaitingStepNs = 250'000'000;
// A pause this short that follows polls joins the run of a program waiting for a key; a longer
// one is slept at once, so that no key cuts it short.
constexpr int64_t kShortPauseNs = 10'000'000;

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
    int64_t nextTick = 1;      // number of the next tick due (the timer thread's, on the real clock)
    // The program's flow only. Real clock: how far the program's time is ahead of real time
    // (busy time and short pauses not yet slept off), where in that the last empty poll and
    // the last short pause ended, and the debt at which the next empty poll looks further.
    int64_t debtNs = 0;
    int64_t lastPollNs = -1;
    int64_t afterPauseNs = 0;
    int64_t pollCheckNs = kBusySleepStepNs;
    // The debt holds a pause, or more than a busy step: the program's next service sleeps it off
    // first. Read by every service, also on the timer's thread, which leaves it alone.
    std::atomic<bool> owed{false};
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
    // The attribute controller's blink enable: bit 7 of a text attribute blinks, or, when off,
    // is the background's intensity. Every mode set turns it on.
    std::atomic<bool> blinkEnabled{true};
    uint8_t seqIndex = 0;                // under the device lock
    Byte mapMask{0x0F};                  // written under the device lock, read by memory writes
    uint8_t biosModeByte = 3;
    uint16_t crtcPort = 0x3D4;
};

// --- DAC -------------------------------------------------------------------------------------
struct VgaDac {
    std::array<Byte, 768> rgb{};  // six bits per component
    // The ports' state, under the device lock.
    uint8_t readIndex = 0, writeIndex = 0;
    uint8_t readComponent = 0, writeComponent = 0;
    uint8_t lastMode = 0;  // 0 writing, 3 reading, as port 3C7h reports
    // A burst of data writes is logged as one event when it ends. The count is changed under
    // the device lock and may be looked at without it, so that time passing finds no burst
    // to log at the cost of one load.
    std::atomic<int> pendingEntries{0};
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
    bool inTick = false;    // virtual clock: a tick handler runs
    // Real clock: the thread the ticks come from, and the request that stops it.
    std::thread thread;
    std::mutex threadLock;
    std::condition_variable threadWake;
    bool stopping = false;  // under threadLock
};

// --- OPL2 status model (under the device lock) ---------------------------------------------------
struct Opl2 {
    std::array<uint8_t, 256> regs{};
    uint8_t address = 0;
    int64_t timer1StartNs = -1, timer2StartNs = -1;
    uint8_t flags = 0;  // status bits 6 and 5 latched by expired timers
};

// --- speaker (under the device lock) ----------------------------------------------------------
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
    // The screen or the palette changed since the front end last looked (cleared `changed`):
    // called once a look, on the thread that made the change, so that a front end at rest
    // need not look again and again.
    std::function<void()> screenChanged;
    // Real clock: the program is about to sleep or wait with a change on the screen not yet
    // looked at. Called on the program's own flow, so a front end may show the change now and
    // need not wake for it; never from a timer tick.
    std::function<void()> programRests;
    std::function<void(std::string_view)> logLine;  // a finished event log line
    // The program took a key from the keyboard buffer, which has room again: a front end hands
    // over what it keeps of a paste. Called on the program's flow, with no lock held.
    std::function<void()> keyTaken;
    // The program's own: given each row a scroll takes off the top of the text screen (160
    // bytes of character and attribute) just before it goes, on the program's flow.
    ScrolledRowSink scrolledRow;
    // The program has its piece on the screen (rows that scrolled off stand above it, 160
    // bytes a row, oldest first), or cannot show it, with the reason it gives.
    std::function<void(std::span<const uint8_t>)> pieceShown;
    std::function<void(std::string_view)> pieceRefused;
    std::function<void(const PieceFacts&)> pieceDescribed;  // the SAUCE record's fields, before pieceShown
};

// --- what the program says it shows -----------------------------------------------------------
// The file of the pack a piece or picture on the screen comes from, for the front ends' titles:
// its real name (not its alias) and the title and author its SAUCE record gives, as code page
// 437 bytes. An empty name: nothing of the pack is shown.
struct ShownFile {
    std::string hostName, title, author;
};
struct ShownFileState {
    std::mutex lock;
    ShownFile file;                     // under the lock
    std::atomic<uint64_t> changes{0};   // counts each change, so a front end looks only then
};

// --- DOS files -----------------------------------------------------------------------------
// A file operation that failed: what it was ("open", "create", ...), on which name, and its
// DOS error.
struct FileFailure {
    std::string what, name;
    int error = 0;
};

struct DosFiles {
    DosFiles() = default;
    ~DosFiles();  // lets go of the locks
    DosFiles(const DosFiles&) = delete;
    DosFiles& operator=(const DosFiles&) = delete;
    // Scratch files kept privately, because the current directory refused them, another
    // process held the lock on them, or the directory is among the program's installed files:
    // DOS name -> host path.
    std::map<std::string, std::string> scratchFiles;
    // Scratch files of the current directory held for the run under an exclusive lock on the
    // descriptor kept here, and the file it is: DOS name -> the lock.
    struct LockedScratch {
        int fd = -1;
        FileIdentity identity;
    };
    std::map<std::string, LockedScratch> lockedScratch;
    bool scratchCleanupArranged = false;
    // The last file operation that failed, for the words after a run-time error; a later one
    // that succeeds forgets it.
    FileFailure lastFailure;
    // The outside program Exec waits for (0 when none); the lock keeps a signal from reaching
    // its number once it was reaped.
    std::mutex outsideLock;
    int outsidePid = 0;
    FileFaultCounts faultCounts;
    // The DOS view of the current directory, kept until the directory changes, and what
    // building views cost.
    struct ViewCache {
        std::mutex lock;
        std::shared_ptr<DirectoryView> view;
        bool changed = false;  // by our own create or delete since the view was built
        DirectoryViewStats stats;
    } viewCache;
    // Numbers the hidden files a whole-file write is staged in, so that none is used twice.
    uint64_t stagedFiles = 0;
    // What the services stand on: the pack, else the current directory (UsePack).
    const PackDisk* disk = nullptr;
};

class Mixer;
class ModSource;

struct MusicState {
    std::shared_ptr<ModSource> loaded;  // loaded, not yet started
    bool playing = false;
    bool askedWithoutSound = false;  // the program asked for the outputs and there was no sound
};

struct Machine {
    Machine() = default;
    ~Machine();  // stops the timer thread
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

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
    ShownFileState shown;
    std::shared_ptr<Mixer> mixer;
    std::vector<std::function<void()>> exitChain;
    // Held (through DeviceHold, on the real clock) while a port is read or written, a device behind one changes
    // (the speaker too) and a line goes into the event log: the tick thread does all of these.
    // Taken after the interrupt lock, never before it, and never held while time passes.
    std::recursive_mutex deviceLock;
    std::atomic<bool> endRequested{false};
    std::atomic<int> endCode{0};
    std::atomic<bool> exiting{false};    // the exit chain is running
    // The run-time error the run ended with (0: none), and the failed file operation behind
    // it when there was one.
    int runError = 0;
    FileFailure runErrorFile;
    std::atomic<bool> changed{true};     // screen or palette changed since the front end looked
    std::mutex waitLock;                 // real clock: sleeps wake on key or end
    std::condition_variable waitWake;
};

// The one machine the platform services work on, made by the front end (or a test) before the
// program runs. Every service asks for it, so the common case is inline; a service called
// when there is none ends the process with a message saying so.
extern std::unique_ptr<Machine> theMachine;
[[noreturn]] void NoMachine();
inline Machine& TheMachine() {
    if (!theMachine) [[unlikely]]
        NoMachine();
    return *theMachine;
}
// Replaces it with a fresh machine (front ends, tests); the old one's timer thread stops first.
Machine& ResetMachine(const MachineConfig& config);
// Chooses the disk of the DOS file services: the pack, else the current directory.
void UsePack(Machine& m, std::shared_ptr<const PackDisk> pack);
// Ends the machine: no service works until the next ResetMachine.
void DropMachine();

// Runs a program on the machine: its body, then the exit chain; gives the exit code.
int RunProgram(ProgramMain main);
// Asks the program to end (window closed, signal, harness); it ends at its next service call.
void RequestEnd(int exitCode);
void RequestEnd(Machine& m, int exitCode);

// Passes a signal on to the outside program Exec waits for, when one runs (any thread).
void SignalOutsideProgram(Machine& m, int signalNumber);

// The first call of every entry point (the front ends' choice, the harness): a write past the
// file size limit then fails with EFBIG like a full disk, where SIGXFSZ would end the process
// at once with the terminal left raw and a staged file left behind. The sound libraries write
// files of their own too (a shared-memory pool), so this comes before the sound device is
// opened. An outside program is started with the signal as it was.
void IgnoreFileSizeSignal();

// Time.
// The host's date, for DOS's; the host's time in the units of file stamps (nanoseconds since
// 1970), to tell how far a directory's last change lies back. Nothing else reads the wall clock.
Date HostDate();
int64_t HostFileTimeNs();
// The machine's time starts at 0: the virtual clock's count, or the real clock from now on.
void StartClock(Machine& m, ClockKind kind);
int64_t NowNs(Machine& m);
// Pauses and costs: the virtual clock advances; the real clock sleeps, and on the program's
// flow sleeps its debt off in the same sleep.
void AdvanceNs(Machine& m, int64_t ns);
// Time a busy program spends (an empty poll, a port read, a pass of a spin): the virtual clock
// moves on; the real clock counts it as a debt and sleeps it off once it reaches a step. On
// the timer's thread the real clock counts nothing (real time passes there on its own).
void BusyCost(Machine& m, int64_t ns);
// Where the program's time is: the clock, plus on the real clock the debt not yet slept.
int64_t BusyNowNs(Machine& m);
// A pause of the program's flow (pc::Delay): a short one after polls joins the debt.
void Pause(Machine& m, int64_t ns);
// An empty poll on the real clock's program flow: its cost joins the debt, which is looked at
// only when it passes a mark.
void PollCheck(Machine& m);
inline void EmptyPollDebt(Machine& m) {
    Clock& c = m.clock;
    c.debtNs += kEmptyPollCostNs;
    if (c.debtNs >= c.pollCheckNs) [[unlikely]]
        PollCheck(m);
}
// The program saw a key: the polls and pauses it made ahead of real time were only waiting
// for it, so its time comes back to now.
void KeySeen(Machine& m);
// Real clock: the program waits for a key in the keyboard buffer, however long (or an end).
void WaitForKeyInBuffer(Machine& m);
// The real clock on the timer's thread, where the program's own bookkeeping is out of reach.
bool OnTimerThread(Machine& m);
// Throws ProgramEnd when an end was requested, but not while the exit chain or a tick handler
// runs (the end is taken when the handler returns). One relaxed load when no end is pending, so
// every service a busy program keeps calling checks.
void TakeEnd(Machine& m);
inline void CheckEnd(Machine& m) {
    if (m.endRequested.load(std::memory_order_relaxed)) [[unlikely]]
        TakeEnd(m);
}
// What a service that shows or sounds something does first on the program's flow: the time the
// program let run ahead of real time is slept off when it holds a pause (or is more than a busy
// step), so that what the service does happens at the program's own time. An end asked for
// cuts the sleep short; the next service that checks takes it.
void SleepOwedDebt(Machine& m);
inline void CatchUp(Machine& m) {
    if (m.clock.owed.load(std::memory_order_relaxed)) [[unlikely]]
        SleepOwedDebt(m);
}
inline void EnterService(Machine& m) {
    CheckEnd(m);
    CatchUp(m);
}
// The same for a service whose timing counts to the millisecond (the speaker): the whole debt.
void CatchUpWholly(Machine& m);
extern constinit thread_local bool runningTickHandler;
inline bool InTickHandler() { return runningTickHandler; }  // this thread is running a tick handler
void RunDueTicks(Machine& m);            // virtual clock: ticks due by now, when allowed
void StartTimerThread(Machine& m);       // real clock: ticks from a thread of their own
void StopTimerThread(Machine& m);

// The device lock for a scope. Only the real clock takes it: on the virtual clock the ticks run
// on the program's own thread and no other thread reaches the devices, so the many port
// accesses of a palette fade pay nothing for it.
class DeviceHold {
public:
    explicit DeviceHold(Machine& m) : lock_(m.clock.kind == ClockKind::Real ? &m.deviceLock : nullptr) {
        if (lock_) lock_->lock();
    }
    ~DeviceHold() {
        if (lock_) lock_->unlock();
    }
    DeviceHold(const DeviceHold&) = delete;
    DeviceHold& operator=(const DeviceHold&) = delete;

private:
    std::recursive_mutex* lock_;
};

// Devices' operations used across the machine. Each takes the device lock itself.
void Log(Machine& m, std::string_view kind, std::string_view details);
// After a run that ended with a run-time error: what the error means and, when a file
// operation failed with it, which file ("run-time error 2: the file ZENTO.TMP was not found");
// empty after any other end.
std::string RunErrorExplanation(const Machine& m);
void FlushDacLog(Machine& m);
// The DAC's ports (3C7h-3C9h) and input status 1 with the retrace bit (3DAh): vga_dac.cpp.
uint8_t DacIn(Machine& m, uint16_t port);
void DacOut(Machine& m, uint16_t port, uint8_t value);
uint8_t InputStatusIn(Machine& m);
// The FM card's ports (388h, 389h) and its status model: opl2.cpp.
void OplOut(Machine& m, uint16_t port, uint8_t value);
// The screen changed: the flag is set and, when it was clear, the front end is woken. Most
// writes find it set already, so that test is inline.
void MarkChangedAndWake(Machine& m);
inline void MarkChanged(Machine& m) {
    if (!m.changed.load(std::memory_order_relaxed)) [[unlikely]]
        MarkChangedAndWake(m);
}
void SetMode(Machine& m, uint16_t mode);
void LoadDefaultPalette(Machine& m, uint16_t mode);
bool PushKey(Machine& m, uint8_t character, uint8_t scanCode);  // false: the buffer was full, the key dropped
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

// What the program shows now, and how many changes it has seen (any thread).
ShownFile ShownFileNow(Machine& m);

}  // namespace pc::machine
