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

// One pass of a loop that waits for memory a tick handler changes (a flag, a queue's count):
// the pass takes the time a few instructions take, and a tick that falls due runs. On the
// real clock the tick handler runs on the timer's own thread, so such memory must be atomic;
// the passes are slept off in steps, so a spinning program does not burn a core.
void SpinWait();

// Milliseconds since the machine started, on the machine's own clock.
uint64_t ElapsedMs();

}  // namespace pc
