// SDL's key events turned into BIOS pairs. Printable keys come as text input (so the layout
// and dead keys are honoured); key-down events give everything else.
#pragma once
#include <SDL.h>

#include <optional>
#include <vector>

#include "platform/frontends/bios_keys.h"

namespace pc::frontends {

// The pair for a key-down event, or empty when the key types text (or is not a key the BIOS
// knows). A pair for a key that also types text (Alt+letter, the keypad) means the text event
// that follows it must be dropped.
std::optional<KeyPair> MapKeyDown(const SDL_Keysym& key);

// The pairs for a text input event: ASCII with its scan code, other characters as their code
// page 437 byte where the page has them.
std::vector<KeyPair> MapTextInput(const char* utf8);

}  // namespace pc::frontends
