// The three-tone error sound of the viewer's messages.
#pragma once

namespace viewer {

// PC speaker at 660 Hz for 100 ms, 880 Hz for 50 ms, 440 Hz for 75 ms, then silence.
void ErrorTones();

}  // namespace viewer
