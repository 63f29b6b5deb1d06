// Time: pauses, the timer tick interrupt (1193182/65536 Hz) and holding interrupts off.
#pragma once
#include <cstdint>

namespace pc {

void Delay(uint32_t ms);

// The timer tick vector (interrupt 1Ch). A handler that replaces the vector keeps the old one
// and calls it, as on the PC. The vector starts as a handler that does nothing.
//
// Where a handler runs: on the virtual clock, on the program's own thread, inside the pause,
// port read or spin pass during which its tick falls due. On the real clock, on the timer's
// own thread, at any moment of the program's flow. Memory that a handler and the program's
// flow share must therefore be atomic, or be touched by the program only while interrupts are
// held off (no tick runs then, on either clock). The platform's services are safe from both
// threads: the ports and the devices behind them (the speaker, the FM card, the DAC), the
// keyboard, video memory and the event log; the text console and the video BIOS belong to the
// program's flow. A handler should not wait (a pause, a key read that finds no key): the
// ticks wait for it, as they would on the PC.
using TickHandler = void (*)();
TickHandler GetTickVector();
void SetTickVector(TickHandler handler);

// While interrupts are held off no tick handler runs; calls nest.
void DisableInterrupts();
void EnableInterrupts();

// One pass of a loop that waits for memory a tick handler changes (a flag, a queue's count):
//     while (!done.load()) pc::SpinWait();
// The pass takes a microsecond, the time a few instructions take, and a tick that falls due
// runs; without it such a loop would never end on the virtual clock, where time passes only
// through the services. On the real clock the passes are slept off in steps of 10 ms, so a
// spinning program does not burn a core. A loop that polls a port needs no SpinWait: every
// port read takes its microsecond too. A loop that polls the keyboard does need it: a program
// that does nothing but poll the keyboard waits for a key, and sleeps in longer steps.
void SpinWait();

// Milliseconds since the machine started, on the machine's own clock.
uint64_t ElapsedMs();

}  // namespace pc
