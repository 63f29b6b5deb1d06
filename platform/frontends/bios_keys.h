// The (character, scan code) pairs a BIOS keyboard gives, shared by the window and the
// terminal: each front end names the key it saw and gets the pair to push.
#pragma once
#include <cstdint>
#include <optional>

#include "platform/machine/machine.h"

namespace pc::frontends {

using machine::KeyPair;

struct Modifiers {
    bool shift = false, ctrl = false, alt = false;
};

enum class Special {
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    Up, Down, Left, Right, Home, End, PgUp, PgDn, Ins, Del,
    Enter, Esc, Tab, Backspace,
};

// The scan code of the US-layout key that types an ASCII character, 0 when none does.
uint8_t ScanCodeOfChar(uint8_t c);

KeyPair SpecialKey(Special key, Modifiers mods = {});

// A character typed with the modifiers held: Ctrl+letter gives 1-26, Alt+letter or Alt+digit
// an extended key; a character outside ASCII (a code page 437 byte) comes with scan code 0.
// Empty for combinations the BIOS has no pair for.
std::optional<KeyPair> CharKey(uint8_t c, Modifiers mods = {});

// The keypad with Num Lock on: its digits and signs with the keypad's own scan codes.
// `c` is one of "0123456789.+-*/"; empty otherwise.
std::optional<KeyPair> KeypadChar(char c);

}  // namespace pc::frontends
