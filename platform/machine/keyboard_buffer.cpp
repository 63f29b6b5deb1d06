// The BIOS keyboard buffer and the DOS way of reading it.
#include "platform/keyboard.h"
#include "platform/machine/machine.h"

namespace pc::machine {

bool PushKey(Machine& m, uint8_t character, uint8_t scanCode) {
    {
        std::lock_guard<std::mutex> hold(m.keyboard.lock);
        // A full buffer drops the key, as the BIOS does.
        if (m.keyboard.keys.size() >= kKeyBufferSlots) return false;
        m.keyboard.keys.push_back({character, scanCode});
        m.keyboard.waiting.store(true, std::memory_order_release);
    }
    m.keyboard.arrived.notify_all();
    return true;
}

bool KeyWaiting(Machine& m) { return m.keyboard.waiting.load(std::memory_order_acquire); }

}  // namespace pc::machine

namespace pc {

using namespace pc::machine;

// A program in its key loop calls this a couple of hundred thousand times a second of its
// own time, so the empty answer on the real clock's program flow is a few loads and an add.
bool KeyPressed() {
    Machine& m = TheMachine();
    CheckEnd(m);
    if (m.keyboard.waiting.load(std::memory_order_acquire)) {
        KeySeen(m);
        return true;
    }
    if (m.clock.kind == ClockKind::Real && !InTickHandler()) EmptyPollDebt(m);
    else BusyCost(m, kEmptyPollCostNs);
    // The test has answered no: a key the harness types now is seen by the next test or
    // read, so a loop that drops every waiting key ends on its first no.
    if (m.hooks.keyboardEmpty) m.hooks.keyboardEmpty();
    return false;
}

uint8_t ReadKey() {
    Machine& m = TheMachine();
    for (;;) {
        CheckEnd(m);
        bool tookKey = false;
        uint8_t character = 0;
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
                tookKey = true;
                character = key.character;
            }
        }
        if (tookKey) {
            // Outside the buffer's lock: the front end pushes into the room made.
            if (m.hooks.keyTaken) m.hooks.keyTaken();
            return character;
        }
        if (m.hooks.keyboardEmpty) {
            m.hooks.keyboardEmpty();
            if (KeyWaiting(m)) continue;
        }
        if (m.clock.kind == ClockKind::Real && !InTickHandler()) WaitForKeyInBuffer(m);
        else BusyCost(m, 1'000'000);
    }
}

}  // namespace pc
