// Keys with a flag for extended keys, and a bounded wait for one.
#pragma once
#include <cstdint>

namespace appgen {

struct KeyState {
    bool ExtendedKey = false;  // the last key WaitKey read was an extended key
};

// Waits for a key: a character with extended false, or the scan code of an extended key
// (F1 59, Up 72, Down 80) with extended true.
void ReadKeyExt(uint8_t& key, bool& extended);
// Waits up to about limitMs milliseconds, in 1 ms steps and at least one; gives the key read
// through ReadKeyExt into ExtendedKey, or 0 when none came.
uint8_t WaitKey(uint16_t limitMs);

}  // namespace appgen
