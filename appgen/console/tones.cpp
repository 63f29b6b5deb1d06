/*
 * Sends tone requests to the FM card or the PC speaker; each call tests the presence flag afresh,
 * so Silence reaches the device Tone used only while that flag stays unchanged.
 */
#include "appgen/console/tones.h"

#include "appgen/console/console_state.h"
#include "platform/speaker.h"

namespace appgen {

void Tone(int16_t frequency) {
    if (frequency == kRestFrequency) return;
    uint16_t hz = static_cast<uint16_t>(frequency);
    if (Console().fm.AdLibPresent)
        AdLibNote(hz);
    else
        pc::Sound(hz);
}

void Silence() {
    if (Console().fm.AdLibPresent)
        AdLibOff();
    else
        pc::NoSound();
}

}  // namespace appgen
