// The FM card (OPL2) at ports 388h (address / status) and 389h (data).
#pragma once
#include "platform/ports.h"

namespace pc {

constexpr uint16_t kOplAddress = 0x388;  // reading it gives the status byte
constexpr uint16_t kOplData = 0x389;

}  // namespace pc
