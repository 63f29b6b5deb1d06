// The BIOS keyboard buffer and the DOS way of reading it.
#include <chrono>

#include "platform/keyboard.h"
#include "platform/machine/machine.h"

namespace pc::machine {

void PushKey(Machine& m, uint8_t character, uint8_t scanCode) {
    {
        std::lock_guard<std::mutex> hold(m.keyboard.lock);
        // A full buffer drops the key, as the BIOS does.
        if (m.keyboard.keys.size() >= kKeyBufferSlots) return;
        m.keyboard.keys.push_back({character, scanCode});
        m.keyboard.waiting.store(true, std::memory_order_release);
    }
    m.keyboard.arrived.notify_all();
}

bool KeyWaiting(Machine& m) { return m.keyboard.waiting.load(std::memory_order_acquire); }

namespace {

// The cost of a poll that found nothing: busy time, but the real clock's sleep that pays it
// off wakes early for a key.
void EmptyPollCost(Machine& m, int64_t costNs) {
    if (m.clock.kind == ClockKind::Virtual || OnTimerThread(m)) {
        BusyCost(m, costNs);
        return;
    }
    m.clock.busyDebtNs += costNs;
    if (m.clock.busyDebtNs < kBusySleepStepNs) return;
    std::unique_lock<std::mutex> hold(m.keyboard.lock);
    m.keyboard.arrived.wait_for(hold, std::chrono::nanoseconds(m.clock.busyDebtNs), [&] {
        return !m.keyboard.keys.empty() || m.endRequested.load();
    });
    m.clock.busyDebtNs = 0;
    hold.unlock();
    CheckEnd(m);
}

}  // namespace

}  // namespace pc::machine

namespace pc {

using namespace pc::machine;

bool KeyPressed() {
    Machine& m = TheMachine();
    CheckEnd(m);
    if (KeyWaiting(m)) return true;
    // The test has answered no: a key the harness types now is seen by the next test or
    // read, so a loop that drops every waiting key ends on its first no.
    EmptyPollCost(m, kEmptyPollCostNs);
    if (m.hooks.keyboardEmpty) m.hooks.keyboardEmpty();
    return false;
}

uint8_t ReadKey() {
    Machine& m = TheMachine();
    for (;;) {
        CheckEnd(m);
        {
            std::lock_guard<std::mutex> hold(m.keyboard.lock);
            KeyboardBuffer& k = m.keyboard;
            if (k.scanPending) {
                k.scanPending = false;
                k.waiting.store(!k.keys.empty(), std::memory_order_release);
                return k.pendingScan;
            }
            if (!k.keys.empty()) {
                KeyPair key = k.keys.front();
                k.keys.pop_front();
                ++k.keysRead;
                if (key.character == 0) {
                    k.scanPending = true;
                    k.pendingScan = key.scanCode;
                }
                k.waiting.store(k.scanPending || !k.keys.empty(), std::memory_order_release);
                return key.character;
            }
        }
        if (m.hooks.keyboardEmpty) {
            m.hooks.keyboardEmpty();
            if (KeyWaiting(m)) continue;
        }
        EmptyPollCost(m, 1'000'000);
    }
}

}  // namespace pc
