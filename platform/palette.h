// The VGA DAC palette, reached through its ports.
#pragma once
#include "platform/ports.h"

namespace pc {

constexpr uint16_t kDacReadIndex = 0x3C7;
constexpr uint16_t kDacWriteIndex = 0x3C8;
constexpr uint16_t kDacData = 0x3C9;        // red, green, blue; the index advances after blue
constexpr uint16_t kInputStatus1 = 0x3DA;   // bit 3: vertical retrace in progress
constexpr uint8_t kRetraceBit = 0x08;

}  // namespace pc
