// I/O ports of the emulated PC: the VGA DAC (3C7h-3C9h), input status 1 (3DAh), the sequencer
// (3C4h/3C5h) and the FM card (388h/389h). Unknown ports read FFh and ignore writes.
// A read takes as long as one on the PC's ISA bus, a microsecond, so a loop that polls a
// status port lets time pass and the timer tick run; writes take no time.
#pragma once
#include <cstdint>

namespace pc {

uint8_t InPort(uint16_t port);
void OutPort(uint16_t port, uint8_t value);

}  // namespace pc
