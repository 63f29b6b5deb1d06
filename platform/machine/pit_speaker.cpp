// The PC speaker: PIT channel 2 divides 1193182 Hz; the gate switches the square wave on.
#include <string>

#include "platform/machine/machine.h"
#include "platform/machine/mixer.h"
#include "platform/speaker.h"

namespace pc::machine {

void SpeakerSet(Machine& m, bool gate, uint32_t hz) {
    DeviceHold hold(m);
    if (gate == m.speaker.gate && (!gate || hz == m.speaker.hz)) return;
    m.speaker.gate = gate;
    m.speaker.hz = hz;
    Log(m, "speaker", gate ? "on " + std::to_string(hz) : std::string("off"));
    if (m.mixer) m.mixer->Speaker(NowNs(m), gate, hz);
}

}  // namespace pc::machine

namespace pc {

// A tone's length is the time between these two: the program's debt is slept off first, so
// that a 2 ms click lasts 2 ms.
void Sound(uint32_t hz) {
    machine::Machine& m = machine::TheMachine();
    machine::CatchUpWholly(m);
    machine::SpeakerSet(m, true, hz == 0 ? 1 : hz);
}

void NoSound() {
    machine::Machine& m = machine::TheMachine();
    machine::CatchUpWholly(m);
    machine::SpeakerSet(m, false, 0);
}

}  // namespace pc
