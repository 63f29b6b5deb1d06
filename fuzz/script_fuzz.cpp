// Bytes as a keyboard script for the harness (up to a NUL, as a command line holds no NUL).
// A refused script must name why; an accepted one must hold only tokens the harness can
// carry out, and written back in plain tokens it must parse to the same tokens again.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/frontends/headless/script.h"

namespace {

using fuzz::Fail;
using pc::headless::ScriptToken;

struct NamedKey {
    const char* name;
    uint8_t character, scanCode;
};
// The named keys the README lists, as a PC's keyboard gives them.
constexpr NamedKey kNamed[] = {
    {"F1", 0, 59},   {"F10", 0, 68},  {"F12", 0, 134}, {"Up", 0, 72},    {"Down", 0, 80},
    {"Del", 0, 83},  {"Enter", 13, 28}, {"Esc", 27, 1}, {"Tab", 9, 15}, {"Backspace", 8, 14},
    {"Space", 32, 57},
};

// One token as the script would write it: a named key, a character typing itself, Ctrl+X,
// char:N or scan:N; a snap or a wait as themselves.
FUZZ_UNCOVERED std::string Written(const ScriptToken& t) {
    switch (t.kind) {
        case ScriptToken::Kind::Snap: return "snap:" + t.name;
        case ScriptToken::Kind::Wait: return "+" + std::to_string(t.ms);
        case ScriptToken::Kind::Key: break;
    }
    for (const NamedKey& k : kNamed)
        if (k.character == t.character && k.scanCode == t.scanCode) return k.name;
    uint8_t c = t.character;
    if (c > ' ' && c < 127 && c != '"' && t.scanCode == pc::headless::ScanCodeOf(c)) return std::string(1, static_cast<char>(c));
    if (c >= 1 && c <= 26 && t.scanCode == pc::headless::ScanCodeOf(static_cast<uint8_t>('a' + c - 1)))
        return std::string("Ctrl+") + static_cast<char>('A' + c - 1);
    if (t.scanCode == 0) return "char:" + std::to_string(c);
    if (c == 0) return "scan:" + std::to_string(t.scanCode);
    Fail("a key no token of the script gives: " + std::to_string(c) + "," + std::to_string(t.scanCode));
}

FUZZ_UNCOVERED bool Same(const ScriptToken& a, const ScriptToken& b) {
    return a.kind == b.kind && a.character == b.character && a.scanCode == b.scanCode && a.name == b.name && a.ms == b.ms;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view script(reinterpret_cast<const char*>(data), size);
    script = script.substr(0, script.find('\0'));
    std::vector<ScriptToken> tokens;
    std::string error;
    if (!pc::headless::ParseScript(script, tokens, error)) {
        if (error.empty()) Fail("a refused script without a message");
        return 0;
    }
    std::string again;
    for (const ScriptToken& t : tokens) {
        if (t.kind == ScriptToken::Kind::Snap &&
            (t.name.empty() || t.name.find_first_of("/ \t\n\v\f\r") != std::string::npos))
            Fail("a snap name that is no file name: " + t.name);
        if (t.kind == ScriptToken::Kind::Wait && (t.ms < 0 || t.ms > 1'000'000'000)) Fail("a wait out of range");
        again += Written(t) + " ";
    }
    std::vector<ScriptToken> reparsed;
    if (!pc::headless::ParseScript(again, reparsed, error)) Fail("a script written back is refused: " + error);
    if (reparsed.size() != tokens.size()) Fail("a script written back gives other tokens");
    for (size_t i = 0; i < tokens.size(); ++i)
        if (!Same(tokens[i], reparsed[i])) Fail("a script written back gives another token: " + Written(tokens[i]));
    return 0;
}
