// The machine's one clock. Virtual: every pause and cost moves a counter, ticks fire as it
// passes them, so runs are fast and repeatable. Real: pauses sleep, ticks come from a thread.
#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <ctime>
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

// The program's flow goes to rest with a change on the screen that nobody has looked at yet.
void BeforeRest(Machine& m) {
    if (!runningTickHandler && m.hooks.programRests && m.changed.load(std::memory_order_relaxed))
        m.hooks.programRests();
}

// Real clock: sleeps until the deadline, or until an end is asked for.
void SleepUntil(Machine& m, int64_t deadline) {
    std::unique_lock<std::mutex> hold(m.waitLock);
    while (!m.endRequested.load() || m.exiting.load()) {
        int64_t left = deadline - NowNs(m);
        if (left <= 0) break;
        m.waitWake.wait_for(hold, std::chrono::nanoseconds(left));
    }
}

// The debt is gone: slept off, or forgiven because a key came.
void ClearDebt(Clock& c) {
    c.debtNs = 0;
    c.lastPollNs = -1;
    c.afterPauseNs = 0;
    c.pollCheckNs = kBusySleepStepNs;
    c.owed.store(false, std::memory_order_relaxed);
}

// The debt ends with a short pause: nothing has polled or run since the pause joined it.
bool DebtEndsWithPause(const Clock& c) { return c.debtNs == c.afterPauseNs; }

// A pause that joins the debt instead of being slept now: a short one on the real clock, in the
// program's flow, right after polls (a loop that polls and pauses in turn).
bool PauseJoinsDebt(const Clock& c, int64_t ns) {
    return c.kind == ClockKind::Real && !runningTickHandler && ns <= kShortPauseNs && !DebtEndsWithPause(c);
}

void MarkOwed(Clock& c) {
    c.owed.store(true, std::memory_order_relaxed);
    c.pollCheckNs = kWaitingStepNs;
}

// Sleeps the whole debt off; nothing but an end cuts it short.
void SleepDebt(Machine& m) {
    int64_t deadline = NowNs(m) + m.clock.debtNs;
    ClearDebt(m.clock);
    BeforeRest(m);
    SleepUntil(m, deadline);
}

// The program waits for a key: its polls and short pauses ran a step ahead of real time. The
// sleep ends when a key comes that one of those polls would have seen, or with the step.
void SleepWaiting(Machine& m) {
    Clock& c = m.clock;
    int64_t now = NowNs(m);
    // The last poll: now, or before the pause that ended the run.
    int64_t lastPoll = now + (DebtEndsWithPause(c) ? c.lastPollNs : c.debtNs);
    int64_t deadline = now + c.debtNs;
    ClearDebt(c);
    KeyboardBuffer& k = m.keyboard;
    bool key = false;
    BeforeRest(m);
    if (lastPoll >= now) {
        std::unique_lock<std::mutex> hold(k.lock);
        key = k.arrived.wait_for(hold, std::chrono::nanoseconds(lastPoll - now), [&] {
            return k.waiting.load() || (m.endRequested.load() && !m.exiting.load());
        });
    }
    // A key that came after the last poll is seen by the next one, after the pause.
    if (!key) SleepUntil(m, deadline);
    CheckEnd(m);
}

}  // namespace

constinit thread_local bool runningTickHandler = false;

bool OnTimerThread(Machine& m) { return m.clock.kind == ClockKind::Real && runningTickHandler; }

void StartClock(Machine& m, ClockKind kind) {
    m.clock.kind = kind;
    if (kind == ClockKind::Real) m.clock.realStartNs = SteadyNs();
}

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
    if (!runningTickHandler) {
        deadline += m.clock.debtNs;
        ClearDebt(m.clock);
    }
    BeforeRest(m);
    SleepUntil(m, deadline);
    CheckEnd(m);
}

void BusyCost(Machine& m, int64_t ns) {
    if (m.clock.kind == ClockKind::Virtual) {
        AdvanceNs(m, ns);
        return;
    }
    if (runningTickHandler) return;
    m.clock.debtNs += ns;
    if (m.clock.debtNs >= kBusySleepStepNs) SleepDebt(m);
    CheckEnd(m);
}

int64_t BusyNowNs(Machine& m) {
    if (m.clock.kind == ClockKind::Virtual) return m.clock.virtualNs.load(std::memory_order_relaxed);
    return runningTickHandler ? NowNs(m) : NowNs(m) + m.clock.debtNs;
}

void Pause(Machine& m, int64_t ns) {
    Clock& c = m.clock;
    // Any pause but one that joins the debt is slept now, with the debt.
    if (!PauseJoinsDebt(c, ns)) {
        AdvanceNs(m, ns);
        return;
    }
    CheckEnd(m);
    c.lastPollNs = c.debtNs;
    c.debtNs += ns;
    c.afterPauseNs = c.debtNs;
    MarkOwed(c);
    if (c.debtNs >= kWaitingStepNs) SleepWaiting(m);
}

void PollCheck(Machine& m) {
    Clock& c = m.clock;
    if (c.debtNs >= kWaitingStepNs) {
        SleepWaiting(m);
        return;
    }
    MarkOwed(c);  // more than a busy step: the next service sleeps it off
}

void KeySeen(Machine& m) {
    if (m.clock.kind == ClockKind::Real && !runningTickHandler) ClearDebt(m.clock);
}

void WaitForKeyInBuffer(Machine& m) {
    BeforeRest(m);
    KeyboardBuffer& k = m.keyboard;
    std::unique_lock<std::mutex> hold(k.lock);
    k.arrived.wait(hold, [&] { return k.waiting.load() || (m.endRequested.load() && !m.exiting.load()); });
    hold.unlock();
    KeySeen(m);
    CheckEnd(m);
}

void SleepOwedDebt(Machine& m) {
    if (!runningTickHandler) SleepDebt(m);
}

void CatchUpWholly(Machine& m) {
    if (m.clock.kind == ClockKind::Real && !runningTickHandler && m.clock.debtNs > 0) SleepDebt(m);
}

void StartTimerThread(Machine& m) {
    TimerState& t = m.timer;
    if (m.clock.kind != ClockKind::Real || t.thread.joinable()) return;
    t.stopping = false;
    t.thread = std::thread([&m, &t] {
        pthread_setname_np(pthread_self(), "timer");
        std::unique_lock<std::mutex> hold(t.threadLock);
        while (!t.stopping) {
            // The BIOS's own vector does nothing, so nothing needs to wake for it; once a
            // program installs a handler, the ticks go on from the next one due.
            if (t.vector.load() == t.biosVector) {
                t.threadWake.wait(hold, [&] { return t.stopping || t.vector.load() != t.biosVector; });
                m.clock.nextTick = LastTickBy(NowNs(m)) + 1;
                continue;
            }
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

void Delay(uint32_t ms) { Pause(TheMachine(), static_cast<int64_t>(ms) * 1'000'000); }

void SpinWait() {
    constexpr int64_t kSpinPassNs = 1'000;
    BusyCost(TheMachine(), kSpinPassNs);
}

uint64_t ElapsedMs() {
    Machine& m = TheMachine();
    CatchUp(m);
    return static_cast<uint64_t>(NowNs(m) / 1'000'000);
}

TickHandler GetTickVector() { return TheMachine().timer.vector.load(); }

void SetTickVector(TickHandler handler) {
    Machine& m = TheMachine();
    CatchUp(m);
    {
        // Taking the interrupt lock means no tick is running on the old vector when this returns.
        std::lock_guard<std::recursive_mutex> cpu(m.timer.interruptLock);
        TickHandler old = m.timer.vector.exchange(handler);
        if (old == handler) return;
        Log(m, "timer", handler == m.timer.biosVector ? "removed" : "installed");
    }
    // A timer thread that rests while the BIOS's vector does nothing starts again.
    { std::lock_guard<std::mutex> hold(m.timer.threadLock); }
    m.timer.threadWake.notify_all();
}

void DisableInterrupts() {
    Machine& m = TheMachine();
    CatchUp(m);
    m.timer.interruptLock.lock();
    ++m.timer.disableDepth;
}

void EnableInterrupts() {
    Machine& m = TheMachine();
    CatchUp(m);
    if (m.timer.disableDepth == 0) return;
    --m.timer.disableDepth;
    m.timer.interruptLock.unlock();
    RunDueTicks(m);
}

}  // namespace pc

namespace pc::machine {

// The host's calendar and file times: the only wall-clock readings, kept beside the clock.
Date HostDate() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    Date d;
    d.year = static_cast<uint16_t>(local.tm_year + 1900);
    d.month = static_cast<uint8_t>(local.tm_mon + 1);
    d.day = static_cast<uint8_t>(local.tm_mday);
    d.dayOfWeek = static_cast<uint8_t>(local.tm_wday);
    return d;
}

int64_t HostFileTimeNs() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return now.tv_sec * 1'000'000'000LL + now.tv_nsec;
}

}  // namespace pc::machine
