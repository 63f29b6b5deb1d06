// Port I/O: each port to its device (the DAC and input status in vga_dac.cpp, the FM card in
// opl2.cpp, the sequencer's index and map mask here). A read takes as long as a read on the
// PC's ISA bus, so that a loop polling a port lets time pass, and the timer tick with it.
#include "platform/machine/machine.h"
#include "platform/ports.h"

namespace pc {

using namespace pc::machine;

uint8_t InPort(uint16_t port) {
    Machine& m = TheMachine();
    EnterService(m);
    uint8_t value = 0xFF;
    switch (port) {
        case 0x3C7:
        case 0x3C8:
        case 0x3C9: value = DacIn(m, port); break;
        case 0x3DA: value = InputStatusIn(m); break;
        case 0x3C4:
        case 0x3C5: {
            DeviceHold hold(m);
            if (port == 0x3C4) value = m.video.seqIndex;
            else value = m.video.seqIndex == 2 ? Load(m.video.mapMask) : 0;
            break;
        }
        case 0x388: value = m.config.hasAdlib ? OplStatus(m) : 0xFF; break;
        default: break;
    }
    BusyCost(m, kPortReadCostNs);
    return value;
}

void OutPort(uint16_t port, uint8_t value) {
    Machine& m = TheMachine();
    EnterService(m);
    switch (port) {
        case 0x3C7:
        case 0x3C8:
        case 0x3C9: DacOut(m, port, value); break;
        case 0x3C4: {
            DeviceHold hold(m);
            m.video.seqIndex = value;
            break;
        }
        case 0x3C5: {
            DeviceHold hold(m);
            if (m.video.seqIndex == 2) Store(m.video.mapMask, value & 0x0F);
            break;
        }
        case 0x388:
        case 0x389: OplOut(m, port, value); break;
        default: break;
    }
}

}  // namespace pc
