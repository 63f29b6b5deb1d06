// Notes played in the background from the timer tick: an 80-slot ring that the main flow fills
// and the tick handler drains, so a tone never holds the program up.
//
// The tick handler may run on another thread. Only it advances readIndex and changes
// noteSounding; only the main flow fills slots and advances writeIndex (after the slot is
// complete). ticksLeft is touched by the handler and by the main flow with interrupts held off.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>

#include "platform/timer.h"

namespace appgen {

constexpr uint8_t kNoteSlots = 80;  // at most 79 notes wait at a time

struct NoteSlot {
    std::atomic<int16_t> frequency{0};  // Hz; 32767 is a rest
    std::atomic<int16_t> duration{0};   // timer ticks
};

struct NoteQueue {
    std::array<NoteSlot, kNoteSlots> slots;  // slot k at index k - 1
    std::atomic<uint8_t> readIndex{1};       // next slot the handler starts
    std::atomic<uint8_t> writeIndex{1};      // next slot QueueNote fills; equal: empty
    int16_t ticksLeft = 0;                   // of the note or rest now playing
    bool noteSounding = true;                // so that the first tick silences the devices once
    uint16_t lastFrequency = 0xFFFF;         // of the last queued note; FFFFh: forgotten
    uint8_t lastSlot = 1;                    // its slot
    std::atomic<bool> queueActive{false};    // the handler is installed
    std::atomic<pc::TickHandler> previousVector{nullptr};
};

// Queues a note of frequency Hz (20 at least) for duration ticks; nothing for a duration below
// 1. A note of the same frequency as the last one, still waiting, lengthens it instead. Waits
// only while the queue is full.
void QueueNote(int16_t frequency, int16_t duration);
// Drops every waiting note and ends the one playing.
void FlushNotes();
// Empties the queue, puts TickHandler on the timer tick and registers the exit action that puts
// the old vector back and then silences the devices.
void InstallNoteQueue();
// The timer tick: counts down the note playing, and at its end silences it and starts the next.
void TickHandler();

}  // namespace appgen
