/*
 * Plays three tones in turn, holding the caller for about 225 ms altogether.
 */
#include "viewer/error_tones.h"

#include "platform/speaker.h"
#include "platform/timer.h"

namespace viewer {

void ErrorTones() {
    pc::Sound(660);
    pc::Delay(100);
    pc::Sound(880);
    pc::Delay(50);
    pc::Sound(440);
    pc::Delay(75);
    pc::NoSound();
}

}  // namespace viewer
