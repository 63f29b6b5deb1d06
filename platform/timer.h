// Time: pauses, the timer tick interrupt (1193182/65536 Hz) and holding interrupts off.
#pragma once
#include <cstdint>

namespace pc {

void Delay(uint32_t ms);

// The timer tick vector (interrupt 1Ch). A handler that replaces the vector keeps the old one
// and calls it, as on the PC. The vector starts as a handler that does nothing.
using TickHandler = void (*)();
TickHandler GetTickVector();
void SetTickVector(TickHandler handler);

// While interrupts are held off no tick handler runs; calls nest.
void DisableInterrupts();
void EnableInterrupts();

// Milliseconds since the machine started, on the machine's own clock.
uint64_t ElapsedMs();

}  // namespace pc
