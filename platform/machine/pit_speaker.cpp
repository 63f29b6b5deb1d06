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

void Sound(uint32_t hz) {
    if (hz == 0) hz = 1;
    machine::SpeakerSet(machine::TheMachine(), true, hz);
}

void NoSound() { machine::SpeakerSet(machine::TheMachine(), false, 0); }

}  // namespace pc
