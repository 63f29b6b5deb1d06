#include "appgen/console/beeps.h"

#include "appgen/console/console_state.h"
#include "appgen/console/note_queue.h"
#include "platform/speaker.h"
#include "platform/timer.h"

namespace appgen {

void Beep(int16_t frequency, int16_t duration) {
    if (Console().fm.AdLibPresent) {
        QueueNote(frequency, duration);
        return;
    }
    // The tick handler silences the speaker on its first tick; holding interrupts off around
    // each switch keeps the two from reaching the speaker at the same moment.
    pc::DisableInterrupts();
    pc::Sound(static_cast<uint16_t>(frequency));
    pc::EnableInterrupts();
    pc::Delay(duration > 0 ? static_cast<uint32_t>(duration) : 0);
    pc::DisableInterrupts();
    pc::NoSound();
    pc::EnableInterrupts();
}

void Click() {
    FlushNotes();
    Beep(50, 2);
}

}  // namespace appgen
