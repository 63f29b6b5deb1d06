#include "appgen/console/cursor_shape.h"

#include "platform/video.h"

namespace appgen {

void SetCursorShape(uint8_t start, uint8_t end) {
    // Bit 5 of the start line switches the cursor off.
    if (start == 0 && end == 0) start = 0x20;
    pc::BiosSetCursorShape(start, end);
}

void CursorOn() { SetCursorShape(6, 7); }
void CursorOff() { SetCursorShape(0, 0); }

}  // namespace appgen
