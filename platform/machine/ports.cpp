// Port I/O: the VGA DAC and input status, the sequencer's map mask, and the FM card with the
// status bits of its two timers.
#include <algorithm>
#include <string>
#include <thread>

#include "platform/machine/machine.h"
#include "platform/machine/mixer.h"
#include "platform/ports.h"

namespace pc::machine {

namespace {

// Vertical retrace on a 70 Hz schedule. On the virtual clock a read that sees what the read
// before it saw waits for the next edge, so a poll loop costs what it would on the PC without
// spinning. On the real clock a long run of equal reads sleeps until shortly before the edge.
// A burst of DAC writes takes the PC's bus about a microsecond a byte, longer than the retrace
// it starts in; the real clock's writes cost nothing, so the status is read as of where the
// burst would have got to, and a loop that writes the palette once per retrace gets one write.
uint8_t ReadInputStatus(Machine& m) {
    int64_t now = NowNs(m);
    if (m.clock.kind == ClockKind::Real) now = std::max(now, m.clock.dacBusyUntilNs);
    int64_t phase = now % kRetracePeriodNs;
    uint8_t state = phase < kRetraceLengthNs ? 0x08 : 0x00;
    int64_t toEdge = state ? kRetraceLengthNs - phase : kRetracePeriodNs - phase;
    Clock& c = m.clock;
    if (c.kind == ClockKind::Virtual) {
        if (state == c.lastRetraceRead) {
            AdvanceNs(m, toEdge);
            state ^= 0x08;
        }
    } else if (state == c.lastRetraceRead) {
        if (++c.sameRetraceReads > 64 && toEdge > 1'500'000) {
            AdvanceNs(m, toEdge - 1'000'000);
            c.sameRetraceReads = 0;
        }
    } else {
        c.sameRetraceReads = 0;
    }
    c.lastRetraceRead = state;
    return state;
}

}  // namespace

uint8_t OplStatus(Machine& m) {
    Opl2& o = m.opl;
    int64_t now = NowNs(m);
    uint8_t control = o.regs[4];
    if ((control & 0x01) && !(control & 0x40) && o.timer1StartNs >= 0 &&
        now >= o.timer1StartNs + 80'000LL * (256 - o.regs[2]))
        o.flags |= 0x40;
    if ((control & 0x02) && !(control & 0x20) && o.timer2StartNs >= 0 &&
        now >= o.timer2StartNs + 320'000LL * (256 - o.regs[3]))
        o.flags |= 0x20;
    uint8_t status = o.flags;
    if (status & 0x60) status |= 0x80;
    return static_cast<uint8_t>(status | 0x06);  // the OPL2 reads 06h in its low bits
}

void OplWriteRegister(Machine& m, uint8_t reg, uint8_t value) {
    Opl2& o = m.opl;
    char text[16];
    std::snprintf(text, sizeof text, "%02X %02X", reg, value);
    Log(m, "opl", text);
    if (reg == 4) {
        if (value & 0x80) {  // resets the flags; the other bits are ignored
            // The timers go on counting: the next flag comes at the next overflow.
            int64_t now = NowNs(m);
            auto resync = [now](int64_t& start, int64_t period) {
                if (start >= 0 && now >= start + period) start += (now - start) / period * period;
            };
            resync(o.timer1StartNs, 80'000LL * (256 - o.regs[2]));
            resync(o.timer2StartNs, 320'000LL * (256 - o.regs[3]));
            o.flags = 0;
            return;
        }
        int64_t now = NowNs(m);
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

}  // namespace pc::machine

namespace pc {

using namespace pc::machine;

uint8_t InPort(uint16_t port) {
    Machine& m = TheMachine();
    VgaDac& d = m.dac;
    switch (port) {
        case 0x3C7: return d.lastMode;
        case 0x3C8: return d.writeIndex;
        case 0x3C9: {
            uint8_t v = Load(d.rgb[d.readIndex * 3 + d.readComponent]);
            if (++d.readComponent == 3) {
                d.readComponent = 0;
                ++d.readIndex;
            }
            return v;
        }
        case 0x3DA: return ReadInputStatus(m);
        case 0x3C4: return m.video.seqIndex;
        case 0x3C5: return m.video.seqIndex == 2 ? m.video.mapMask : 0;
        case 0x388: return m.config.hasAdlib ? OplStatus(m) : 0xFF;
        default: return 0xFF;
    }
}

void OutPort(uint16_t port, uint8_t value) {
    Machine& m = TheMachine();
    VgaDac& d = m.dac;
    switch (port) {
        case 0x3C7:
            FlushDacLog(m);
            d.readIndex = value;
            d.readComponent = 0;
            d.lastMode = 3;
            break;
        case 0x3C8:
            FlushDacLog(m);
            d.writeIndex = value;
            d.writeComponent = 0;
            d.lastMode = 0;
            d.pendingFirst = value;
            break;
        case 0x3C9:
            // The DAC keeps six bits per component: a written 255 reads back as 63.
            Store(d.rgb[d.writeIndex * 3 + d.writeComponent], value & 0x3F);
            if (m.clock.kind == ClockKind::Real)
                m.clock.dacBusyUntilNs = std::max(m.clock.dacBusyUntilNs, NowNs(m)) + kDacWriteCostNs;
            if (++d.writeComponent == 3) {
                d.writeComponent = 0;
                if (d.pendingEntries == 0) d.pendingFirst = d.writeIndex;
                ++d.writeIndex;
                ++d.pendingEntries;
            }
            MarkChanged(m);
            break;
        case 0x3C4: m.video.seqIndex = value; break;
        case 0x3C5:
            if (m.video.seqIndex == 2) m.video.mapMask = value & 0x0F;
            break;
        case 0x388:
            if (m.config.hasAdlib) m.opl.address = value;
            break;
        case 0x389:
            if (m.config.hasAdlib) OplWriteRegister(m, m.opl.address, value);
            break;
        default: break;
    }
}

}  // namespace pc
