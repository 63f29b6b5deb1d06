// How long 60 virtual seconds of pauses, palette fades and timer ticks take on the virtual
// clock, in real time, and three virtual days of pauses; and on the real clock, what a program
// waiting for a key costs: the CPU time of an empty keyboard poll, and of a second of a loop
// that polls and pauses 10 ms in turn, with the sleeps it needed.
#include <sys/resource.h>
#include <time.h>

#include <chrono>
#include <cstdio>

#include "platform/keyboard.h"
#include "platform/machine/machine.h"
#include "platform/palette.h"
#include "platform/timer.h"

namespace {

int ticks = 0;
double waitSeconds = 0;
pc::TickHandler previous = nullptr;
void CountTick() {
    ++ticks;
    previous();
}

// An 85-write fade over all 256 entries, each write after a retrace.
void Fade() {
    for (int k = 0; k <= 84; ++k) {
        while (!(pc::InPort(pc::kInputStatus1) & pc::kRetraceBit)) {
        }
        pc::OutPort(pc::kDacWriteIndex, 0);
        for (int i = 0; i < 768; ++i) pc::OutPort(pc::kDacData, static_cast<uint8_t>(63 * k / 84));
    }
}

double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

long Sleeps() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nvcsw;
}

// Runs `wait` on a real-clock machine for `seconds` of its own time and prints its CPU time.
void RealClockWait(const char* what, double seconds, void (*wait)()) {
    pc::machine::ResetMachine({.clock = pc::machine::ClockKind::Real});
    waitSeconds = seconds;
    double cpu = ThreadCpuSeconds();
    long sleeps = Sleeps();
    auto start = std::chrono::steady_clock::now();
    pc::machine::RunProgram(wait);
    double real = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    cpu = ThreadCpuSeconds() - cpu;
    std::printf("%s: %.1f s real, %.2f ms of CPU (%.2f %% of a core), %ld sleeps\n", what, real, cpu * 1e3,
                cpu * 100 / real, Sleeps() - sleeps);
}

}  // namespace

int main() {
    pc::machine::Machine& m = pc::machine::ResetMachine({});
    auto start = std::chrono::steady_clock::now();
    int fades = 0;
    pc::machine::RunProgram([] {
        previous = pc::GetTickVector();
        pc::SetTickVector(CountTick);
        while (pc::ElapsedMs() < 60'000) {
            Fade();
            pc::Delay(500);
            for (int i = 0; i < 100; ++i) pc::Delay(10);
        }
        pc::SetTickVector(previous);
    });
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    fades = static_cast<int>(60'000 / (85 * 1000 / 70 + 1500));
    std::printf("60 virtual seconds (about %d fades of 85 steps, %d ticks, pauses) took %.3f s real\n",
                fades, ticks, seconds);
    std::printf("virtual time at the end: %.3f s\n", pc::machine::NowNs(m) / 1e9);

    // A viewer left open for three days: pauses of a minute, the tick running all along.
    pc::machine::ResetMachine({});
    ticks = 0;
    start = std::chrono::steady_clock::now();
    pc::machine::RunProgram([] {
        previous = pc::GetTickVector();
        pc::SetTickVector(CountTick);
        for (int minute = 0; minute < 3 * 24 * 60; ++minute) pc::Delay(60'000);
        pc::SetTickVector(previous);
    });
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("3 virtual days of one-minute pauses (%d ticks) took %.3f s real\n", ticks, seconds);

    // A key loop: empty polls until the program's own clock has gone on by the time asked.
    constexpr int kPollsPerSecond = static_cast<int>(1'000'000'000 / pc::machine::kEmptyPollCostNs);
    RealClockWait("real clock, a key loop polling for 2 s", 2, [] {
        for (int i = 0; i < static_cast<int>(waitSeconds * kPollsPerSecond); ++i) pc::KeyPressed();
        pc::ElapsedMs();  // the time run ahead is slept off here
    });
    RealClockWait("real clock, a key wait polling and pausing 10 ms in turn for 2 s", 2, [] {
        for (int i = 0; i < static_cast<int>(waitSeconds * 100); ++i) {
            if (pc::KeyPressed()) break;
            pc::Delay(10);
        }
        pc::ElapsedMs();
    });
    return 0;
}
