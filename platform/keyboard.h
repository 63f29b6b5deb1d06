// The BIOS keyboard buffer of (character, scan code) pairs, read the DOS way.
#pragma once
#include <cstdint>

namespace pc {

// True when a key (or the scan code half of an extended key) is waiting. An empty answer
// costs a few microseconds of time.
bool KeyPressed();

// Waits for a key. An extended key (character 0) gives 0 first and its scan code on the next
// call.
uint8_t ReadKey();

// Characters of the control keys the programs read.
namespace key {
constexpr uint8_t kBackspace = 8, kTab = 9, kEnter = 13, kCtrlX = 24, kCtrlY = 25, kEsc = 27;
}

// Scan codes of the extended keys the programs use.
namespace scan {
constexpr uint8_t kShiftTab = 15, kF1 = 59, kF2 = 60, kF3 = 61, kF4 = 62, kF5 = 63, kF6 = 64,
                  kF7 = 65, kF8 = 66, kF9 = 67, kF10 = 68, kHome = 71, kUp = 72, kPgUp = 73,
                  kLeft = 75, kRight = 77, kEnd = 79, kDown = 80, kPgDn = 81, kIns = 82,
                  kDel = 83, kF11 = 133, kF12 = 134;
}

}  // namespace pc
