// I/O ports of the emulated PC: the VGA DAC (3C7h-3C9h), input status 1 (3DAh), the sequencer
// (3C4h/3C5h) and the FM card (388h/389h). Unknown ports read FFh and ignore writes.
#pragma once
#include <cstdint>

namespace pc {

uint8_t InPort(uint16_t port);
void OutPort(uint16_t port, uint8_t value);

}  // namespace pc
