// The harness's keyboard script: keys, snapshots and waits.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/frontends/decimal.h"

namespace pc::headless {

struct ScriptToken {
    enum class Kind { Key, Snap, Wait } kind = Kind::Key;
    uint8_t character = 0, scanCode = 0;  // Key
    std::string name;                     // Snap
    int64_t ms = 0;                       // Wait
};

// Parses a script; on a bad token gives false and a message naming it.
bool ParseScript(std::string_view script, std::vector<ScriptToken>& out, std::string& error);

using frontends::ParseDecimal;

// The (character, scan code) pair a US keyboard gives for an ASCII character.
uint8_t ScanCodeOf(uint8_t character);

}  // namespace pc::headless
