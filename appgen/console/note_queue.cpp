#include "appgen/console/note_queue.h"

#include <algorithm>

#include "appgen/console/console_state.h"
#include "appgen/console/tones.h"
#include "platform/program.h"

namespace appgen {

namespace {

uint8_t NextSlot(uint8_t k) { return k == kNoteSlots ? 1 : static_cast<uint8_t>(k + 1); }

bool Full(const NoteQueue& q) {
    return NextSlot(q.writeIndex.load(std::memory_order_relaxed)) == q.readIndex.load(std::memory_order_acquire);
}

// Held-off interrupts for a few instructions; on the real clock this also keeps the timer's
// thread out, as it takes the same lock to run a tick.
struct InterruptsOff {
    InterruptsOff() { pc::DisableInterrupts(); }
    ~InterruptsOff() { pc::EnableInterrupts(); }
    InterruptsOff(const InterruptsOff&) = delete;
    InterruptsOff& operator=(const InterruptsOff&) = delete;
};

void RemoveNoteQueue() {
    NoteQueue& q = Console().notes;
    // The vector goes back first, so that no tick can start a note after the silence.
    pc::SetTickVector(q.previousVector.load());
    Silence();
    q.queueActive.store(false);
}

}  // namespace

void QueueNote(int16_t frequency, int16_t duration) {
    NoteQueue& q = Console().notes;
    if (frequency < 20) frequency = 20;
    if (duration < 1) return;
    const uint16_t hz = static_cast<uint16_t>(frequency);
    {
        // The handler must not start or pass the last slot between the test and the update.
        InterruptsOff off;
        if (q.readIndex.load(std::memory_order_acquire) == q.writeIndex.load(std::memory_order_relaxed))
            q.lastFrequency = 0xFFFF;
        if (hz == q.lastFrequency) {
            std::atomic<int16_t>& d = q.slots[q.lastSlot - 1].duration;
            d.store(static_cast<int16_t>(std::min<int32_t>(d.load() + duration, INT16_MAX)));
            return;
        }
    }
    while (Full(q)) {
        if (!q.queueActive.load()) return;  // no handler to empty it: the note is dropped
        pc::SpinWait();
    }
    const uint8_t w = q.writeIndex.load(std::memory_order_relaxed);
    q.slots[w - 1].frequency.store(frequency, std::memory_order_relaxed);
    q.slots[w - 1].duration.store(duration, std::memory_order_relaxed);
    q.lastFrequency = hz;
    q.lastSlot = w;
    q.writeIndex.store(NextSlot(w), std::memory_order_release);  // the slot is complete
}

void FlushNotes() {
    NoteQueue& q = Console().notes;
    InterruptsOff off;
    q.writeIndex.store(q.readIndex.load());
    q.ticksLeft = 0;
    Silence();
}

void InstallNoteQueue() {
    NoteQueue& q = Console().notes;
    if (q.queueActive.load()) return;
    q.queueActive.store(true);
    q.readIndex.store(1);
    q.writeIndex.store(1);
    q.previousVector.store(pc::GetTickVector());
    pc::AddExitAction(RemoveNoteQueue);
    pc::SetTickVector(&TickHandler);
}

void TickHandler() {
    NoteQueue& q = Console().notes;
    if (q.ticksLeft > 1) {
        --q.ticksLeft;
    } else {
        q.ticksLeft = 0;
        if (q.noteSounding) {
            q.noteSounding = false;
            Silence();
        }
        const uint8_t r = q.readIndex.load(std::memory_order_relaxed);
        if (r != q.writeIndex.load(std::memory_order_acquire)) {
            const NoteSlot& slot = q.slots[r - 1];
            Tone(slot.frequency.load(std::memory_order_relaxed));
            q.noteSounding = true;
            q.ticksLeft = slot.duration.load(std::memory_order_relaxed);
            q.readIndex.store(NextSlot(r), std::memory_order_release);
        }
    }
    if (pc::TickHandler previous = q.previousVector.load()) previous();
}

}  // namespace appgen
