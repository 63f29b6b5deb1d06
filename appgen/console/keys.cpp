/*
 * Reads keys and folds the keyboard's two-part extended keys into one value and a flag.
 */
#include "appgen/console/keys.h"

#include "appgen/console/console_state.h"
#include "platform/keyboard.h"
#include "platform/timer.h"

namespace appgen {

void ReadKeyExt(uint8_t& key, bool& extended) {
    extended = false;
    key = pc::ReadKey();
    if (key == 0) {  // the keyboard's sign that a scan code follows
        extended = true;
        key = pc::ReadKey();
    }
}

uint8_t WaitKey(uint16_t limitMs) {
    uint16_t counter = 0;
    do {
        pc::Delay(1);
        ++counter;
    } while (!pc::KeyPressed() && counter < limitMs);
    // A timeout leaves ExtendedKey as the previous key set it, so callers should look at the
    // result first.
    if (!pc::KeyPressed()) return 0;
    uint8_t key = 0;
    ReadKeyExt(key, Console().keys.ExtendedKey);
    return key;
}

}  // namespace appgen
