// The VGA's DAC behind ports 3C7h-3C9h, with the log of its write bursts, and input status 1
// (3DAh) with the vertical retrace on a 70 Hz schedule.
#include <algorithm>
#include <string>

#include "platform/machine/machine.h"

namespace pc::machine {

// On the virtual clock a read that sees what the read before it saw waits for the next edge,
// so a poll loop costs what it would on the PC without spinning. On the real clock a long run
// of equal reads sleeps until shortly before the edge, and the state is read where the
// program's time is (its reads cost a bus read each, a debt slept off in steps or in that
// sleep). A burst of DAC writes
// takes the PC's bus about a microsecond a byte, longer than the retrace it starts in; the real
// clock's writes cost nothing, so the status is read as of where the burst would have got to,
// and a loop that writes the palette once per retrace gets one write.
uint8_t InputStatusIn(Machine& m) {
    Clock& c = m.clock;
    bool programFlow = !OnTimerThread(m);
    int64_t now = BusyNowNs(m);
    if (c.kind == ClockKind::Real && programFlow) now = std::max(now, c.dacBusyUntilNs);
    int64_t phase = now % kRetracePeriodNs;
    uint8_t state = phase < kRetraceLengthNs ? 0x08 : 0x00;
    if (!programFlow) return state;  // the timer's thread sees the schedule, nothing more
    int64_t toEdge = state ? kRetraceLengthNs - phase : kRetracePeriodNs - phase;
    if (c.kind == ClockKind::Virtual) {
        if (state == c.lastRetraceRead) {
            AdvanceNs(m, toEdge);
            state ^= 0x08;
        }
    } else if (state == c.lastRetraceRead) {
        if (++c.sameRetraceReads > 64 && toEdge > 1'500'000) {
            // The sleep pays the busy time off too, so the edges keep their pace in real time.
            AdvanceNs(m, toEdge - 1'000'000);
            c.sameRetraceReads = 0;
        }
    } else {
        c.sameRetraceReads = 0;
    }
    c.lastRetraceRead = state;
    return state;
}

uint8_t DacIn(Machine& m, uint16_t port) {
    DeviceHold hold(m);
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
        default: return 0xFF;
    }
}

void DacOut(Machine& m, uint16_t port, uint8_t value) {
    DeviceHold hold(m);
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
            if (m.clock.kind == ClockKind::Real && !OnTimerThread(m))
                m.clock.dacBusyUntilNs = std::max(m.clock.dacBusyUntilNs, BusyNowNs(m)) + kDacWriteCostNs;
            if (++d.writeComponent == 3) {
                d.writeComponent = 0;
                if (d.pendingEntries.load(std::memory_order_relaxed) == 0) d.pendingFirst = d.writeIndex;
                ++d.writeIndex;
                d.pendingEntries.fetch_add(1, std::memory_order_relaxed);
            }
            MarkChanged(m);
            break;
        default: break;
    }
}

void FlushDacLog(Machine& m) {
    if (m.dac.pendingEntries.load(std::memory_order_relaxed) == 0) return;
    DeviceHold hold(m);
    int entries = m.dac.pendingEntries.exchange(0, std::memory_order_relaxed);
    if (entries <= 0) return;
    Log(m, "dac", std::to_string(entries) + " " + std::to_string(m.dac.pendingFirst));
}

}  // namespace pc::machine
