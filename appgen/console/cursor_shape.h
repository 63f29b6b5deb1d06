// The text cursor's shape through the video BIOS.
#pragma once
#include <cstdint>

namespace appgen {

// Start and end scan lines; both 0 hides the cursor (start line 20h).
void SetCursorShape(uint8_t start, uint8_t end);
void CursorOn();   // scan lines 6-7
void CursorOff();  // hidden

}  // namespace appgen
