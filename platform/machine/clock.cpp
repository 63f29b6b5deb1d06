// The machine's one clock. Virtual: every pause and cost moves a counter, ticks fire as it
// passes them, so runs are fast and repeatable. Real: pauses sleep, ticks come from a thread.
#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <thread>

#include "platform/machine/machine.h"
#include "platform/timer.h"

namespace pc::machine {

namespace {

int64_t SteadyNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

thread_local bool runningTickHandler = false;

void RunTick(Machine& m) {
    struct InTick {  // cleared however the handler leaves
        explicit InTick(Machine& machine) : m(machine) { m.timer.inTick = runningTickHandler = true; }
        ~InTick() { m.timer.inTick = runningTickHandler = false; }
        Machine& m;
    } inTick(m);
    if (TickHandler handler = m.timer.vector.load()) handler();
}

// The interrupt controller latches one request: ticks that came while interrupts were held off
// are lost but for one. The next tick due is the first after now, however long the gap was.
void SkipToNextTick(Machine& m, int64_t now) {
    m.clock.nextTick = std::max(m.clock.nextTick, LastTickBy(now)) + 1;
}

}  // namespace

bool InTickHandler() { return runningTickHandler; }

bool OnTimerThread(Machine& m) { return m.clock.kind == ClockKind::Real && runningTickHandler; }

int64_t NowNs(Machine& m) {
    if (m.clock.kind == ClockKind::Virtual) return m.clock.virtualNs.load(std::memory_order_relaxed);
    return SteadyNs() - m.clock.realStartNs;
}

void RunDueTicks(Machine& m) {
    if (m.clock.kind != ClockKind::Virtual) return;
    if (m.timer.disableDepth != 0 || m.timer.inTick) return;
    int64_t now = m.clock.virtualNs.load();
    if (TickTimeNs(m.clock.nextTick) > now) return;
    SkipToNextTick(m, now);
    RunTick(m);
}

void AdvanceNs(Machine& m, int64_t ns) {
    FlushDacLog(m);
    if (m.clock.kind == ClockKind::Virtual) {
        int64_t start = m.clock.virtualNs.load();
        int64_t target = start + std::clamp<int64_t>(ns, 0, INT64_MAX - start);
        // Each turn moves time on to the next tick, wake or the target, or runs a due tick or
        // wake, so the loop ends. A wake that stays where it was after it was served (the
        // harness's limit while the exit chain runs) is no stop the next time round.
        int64_t servedWake = -1;
        for (;;) {
            int64_t now = m.clock.virtualNs.load();
            int64_t next = target;
            bool ticksAllowed = m.timer.disableDepth == 0 && !m.timer.inTick;
            if (ticksAllowed) next = std::min(next, TickTimeNs(m.clock.nextTick));
            int64_t wake = m.hooks.nextWakeNs ? m.hooks.nextWakeNs() : -1;
            if (wake >= 0 && wake <= now && wake == servedWake) wake = -1;
            if (wake >= 0) next = std::min(next, std::max(wake, now));
            m.clock.virtualNs.store(std::max(next, now));
            RunDueTicks(m);
            if (wake >= 0 && wake <= m.clock.virtualNs.load() && m.hooks.wake) {
                servedWake = wake;
                m.hooks.wake();
            }
            CheckEnd(m);
            if (m.clock.virtualNs.load() >= target) break;
        }
        return;
    }
    int64_t deadline = NowNs(m) + ns;
    std::unique_lock<std::mutex> hold(m.waitLock);
    while (!m.endRequested.load() || m.exiting.load()) {
        int64_t left = deadline - NowNs(m);
        if (left <= 0) break;
        m.waitWake.wait_for(hold, std::chrono::nanoseconds(left));
    }
    hold.unlock();
    CheckEnd(m);
}

void BusyCost(Machine& m, int64_t ns) {
    if (m.clock.kind == ClockKind::Virtual) {
        AdvanceNs(m, ns);
        return;
    }
    if (runningTickHandler) return;
    m.clock.busyDebtNs += ns;
    if (m.clock.busyDebtNs < kBusySleepStepNs) {
        CheckEnd(m);
        return;
    }
    int64_t debt = m.clock.busyDebtNs;
    m.clock.busyDebtNs = 0;
    AdvanceNs(m, debt);
}

int64_t BusyNowNs(Machine& m) {
    if (m.clock.kind == ClockKind::Virtual) return m.clock.virtualNs.load(std::memory_order_relaxed);
    return runningTickHandler ? NowNs(m) : NowNs(m) + m.clock.busyDebtNs;
}

void StartTimerThread(Machine& m) {
    TimerState& t = m.timer;
    if (m.clock.kind != ClockKind::Real || t.thread.joinable()) return;
    t.stopping = false;
    t.thread = std::thread([&m, &t] {
        pthread_setname_np(pthread_self(), "timer");
        std::unique_lock<std::mutex> hold(t.threadLock);
        while (!t.stopping) {
            int64_t due = TickTimeNs(m.clock.nextTick);
            int64_t left = due - NowNs(m);
            if (left > 0) {
                t.threadWake.wait_for(hold, std::chrono::nanoseconds(left));
                continue;
            }
            hold.unlock();
            {
                std::lock_guard<std::recursive_mutex> cpu(m.timer.interruptLock);
                SkipToNextTick(m, NowNs(m));
                RunTick(m);
            }
            hold.lock();
        }
    });
}

void StopTimerThread(Machine& m) {
    TimerState& t = m.timer;
    if (!t.thread.joinable()) return;
    {
        std::lock_guard<std::mutex> hold(t.threadLock);
        t.stopping = true;
    }
    t.threadWake.notify_all();
    t.thread.join();
}

}  // namespace pc::machine

namespace pc {

using namespace pc::machine;

void Delay(uint32_t ms) {
    Machine& m = TheMachine();
    AdvanceNs(m, static_cast<int64_t>(ms) * 1'000'000);
}

void SpinWait() {
    constexpr int64_t kSpinPassNs = 1'000;
    BusyCost(TheMachine(), kSpinPassNs);
}

uint64_t ElapsedMs() { return static_cast<uint64_t>(NowNs(TheMachine()) / 1'000'000); }

TickHandler GetTickVector() { return TheMachine().timer.vector.load(); }

void SetTickVector(TickHandler handler) {
    Machine& m = TheMachine();
    // Taking the interrupt lock means no tick is running on the old vector when this returns.
    std::lock_guard<std::recursive_mutex> cpu(m.timer.interruptLock);
    TickHandler old = m.timer.vector.exchange(handler);
    if (old == handler) return;
    Log(m, "timer", handler == m.timer.biosVector ? "removed" : "installed");
}

void DisableInterrupts() {
    Machine& m = TheMachine();
    m.timer.interruptLock.lock();
    ++m.timer.disableDepth;
}

void EnableInterrupts() {
    Machine& m = TheMachine();
    if (m.timer.disableDepth == 0) return;
    --m.timer.disableDepth;
    m.timer.interruptLock.unlock();
    RunDueTicks(m);
}

}  // namespace pc
