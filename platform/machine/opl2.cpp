// The FM card (OPL2) at ports 388h and 389h: the address latch, the registers, and the status
// byte with the flags of the chip's two timers. Register writes go on to the mixer's emulator.
#include <cstdio>

#include "platform/machine/machine.h"
#include "platform/machine/mixer.h"

namespace pc::machine {

namespace {
constexpr int64_t kTimer1CountNs = 80'000, kTimer2CountNs = 320'000;
}

uint8_t OplStatus(Machine& m) {
    DeviceHold hold(m);
    Opl2& o = m.opl;
    int64_t now = BusyNowNs(m);
    uint8_t control = o.regs[4];
    if ((control & 0x01) && !(control & 0x40) && o.timer1StartNs >= 0 &&
        now >= o.timer1StartNs + kTimer1CountNs * (256 - o.regs[2]))
        o.flags |= 0x40;
    if ((control & 0x02) && !(control & 0x20) && o.timer2StartNs >= 0 &&
        now >= o.timer2StartNs + kTimer2CountNs * (256 - o.regs[3]))
        o.flags |= 0x20;
    uint8_t status = o.flags;
    if (status & 0x60) status |= 0x80;
    return static_cast<uint8_t>(status | 0x06);  // the OPL2 reads 06h in its low bits
}

void OplWriteRegister(Machine& m, uint8_t reg, uint8_t value) {
    DeviceHold hold(m);
    Opl2& o = m.opl;
    char text[16];
    std::snprintf(text, sizeof text, "%02X %02X", reg, value);
    Log(m, "opl", text);
    if (reg == 4) {
        int64_t now = BusyNowNs(m);
        if (value & 0x80) {  // resets the flags; the other bits are ignored
            // The timers go on counting: the next flag comes at the next overflow.
            auto resync = [now](int64_t& start, int64_t period) {
                if (start >= 0 && now >= start + period) start += (now - start) / period * period;
            };
            resync(o.timer1StartNs, kTimer1CountNs * (256 - o.regs[2]));
            resync(o.timer2StartNs, kTimer2CountNs * (256 - o.regs[3]));
            o.flags = 0;
            return;
        }
        if ((value & 0x01) && !(o.regs[4] & 0x01)) o.timer1StartNs = now;
        if ((value & 0x02) && !(o.regs[4] & 0x02)) o.timer2StartNs = now;
        if (!(value & 0x01)) o.timer1StartNs = -1;
        if (!(value & 0x02)) o.timer2StartNs = -1;
        o.regs[4] = value;
        return;
    }
    o.regs[reg] = value;
    if (m.mixer) m.mixer->OplWrite(NowNs(m), reg, value);
}

void OplOut(Machine& m, uint16_t port, uint8_t value) {
    if (!m.config.hasAdlib) return;
    DeviceHold hold(m);
    if (port == 0x388)
        m.opl.address = value;
    else
        OplWriteRegister(m, m.opl.address, value);
}

}  // namespace pc::machine
