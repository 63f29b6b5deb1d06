// Short tones for feedback: on the FM card through the note queue, else on the PC speaker.
#pragma once
#include <cstdint>

namespace appgen {

// With the FM card: queued, duration in timer ticks, returns at once unless the queue is full.
// Without it: the speaker for duration milliseconds, returning afterwards.
void Beep(int16_t frequency, int16_t duration);
// Drops every waiting note, then Beep(50, 2).
void Click();

}  // namespace appgen
