/*
 * Turns key presses into the pairs of character and scan code that a PC BIOS gives a program, for
 * a US keyboard. Named keys go through SpecialKey, typed characters through CharKey and keypad
 * characters through KeypadChar; CharKey asks ScanCodeOfChar which physical key a character sits
 * on. Character 0 marks a key known by its scan code alone. An empty result means that the
 * combination yields no key. Nothing is remembered between calls.
 */
#include "platform/frontends/bios_keys.h"

#include <cctype>
#include <cstring>

namespace pc::frontends {

namespace {

struct SpecialCodes {
    uint8_t character, scan, shiftScan, ctrlScan, altScan;
};

// Index by Special. Cursor keys keep their code with Shift and Alt; F-keys have a block of
// codes for each modifier.
constexpr SpecialCodes kSpecial[] = {
    {0, 59, 84, 94, 104},   {0, 60, 85, 95, 105},   {0, 61, 86, 96, 106},   {0, 62, 87, 97, 107},
    {0, 63, 88, 98, 108},   {0, 64, 89, 99, 109},   {0, 65, 90, 100, 110},  {0, 66, 91, 101, 111},
    {0, 67, 92, 102, 112},  {0, 68, 93, 103, 113},  {0, 133, 135, 137, 139}, {0, 134, 136, 138, 140},
    {0, 72, 72, 141, 72},   {0, 80, 80, 145, 80},   {0, 75, 75, 115, 75},   {0, 77, 77, 116, 77},
    {0, 71, 71, 119, 71},   {0, 79, 79, 117, 79},   {0, 73, 73, 132, 73},   {0, 81, 81, 118, 81},
    {0, 82, 82, 82, 82},    {0, 83, 83, 83, 83},
};

// The two tables run in step: "a" is at index 10 in the row, and kLetterScan[10] is 30.
constexpr const char* kLetterRow = "qwertyuiopasdfghjklzxcvbnm";
constexpr uint8_t kLetterScan[26] = {16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 30, 31, 32,
                                     33, 34, 35, 36, 37, 38, 44, 45, 46, 47, 48, 49, 50};

}  // namespace


uint8_t ScanCodeOfChar(uint8_t c) {
    // Zero must go first, because strchr would find it as the end of the digit string and give 12.
    // Bytes from 0x80 must go too, as isalpha may accept some in certain locales and the letter
    // row has none of them.
    if (c == 0 || c >= 0x80) return 0;
    if (std::isalpha(c)) return kLetterScan[std::strchr(kLetterRow, std::tolower(c)) - kLetterRow];
    static const char* kDigits = "1234567890";
    // The digit keys run from 1 to 0: "1" gives 2 and "0", at index 9, gives 11.
    if (const char* at = std::strchr(kDigits, c)) return static_cast<uint8_t>(2 + (at - kDigits));
    static const struct {
        const char* chars;
        uint8_t scan;
    } kSigns[] = {{"!", 2},   {"@", 3},   {"#", 4},    {"$", 5},    {"%", 6},   {"^", 7},
                  {"&", 8},   {"*", 9},   {"(", 10},   {")", 11},   {"-_", 12}, {"=+", 13},
                  {"[{", 26}, {"]}", 27}, {";:", 39},  {"'\"", 40}, {"`~", 41}, {"\\|", 43},
                  {",<", 51}, {".>", 52}, {"/?", 53},  {" ", 57}};
    for (const auto& s : kSigns)
        if (std::strchr(s.chars, c)) return s.scan;
    return 0;
}

KeyPair SpecialKey(Special key, Modifiers mods) {
    switch (key) {
        case Special::Enter: return mods.ctrl ? KeyPair{10, 28} : KeyPair{13, 28};
        case Special::Esc: return {27, 1};
        case Special::Tab: return mods.shift ? KeyPair{0, 15} : KeyPair{9, 15};
        case Special::Backspace:
            if (mods.alt) return {0, 14};
            return mods.ctrl ? KeyPair{127, 14} : KeyPair{8, 14};
        default: break;
    }
    // The keys returned above never reach the table; any other key needs a row at its own index,
    // or this reads past the end.
    const SpecialCodes& c = kSpecial[static_cast<int>(key)];
    // With several modifiers held, Alt wins over Ctrl and Ctrl over Shift: F1 with Ctrl and Alt
    // gives 104.
    uint8_t scan = mods.alt ? c.altScan : mods.ctrl ? c.ctrlScan : mods.shift ? c.shiftScan : c.scan;
    return {c.character, scan};
}

// Shift is not consulted, since the character already shows it. Bytes from 0x80 pass with scan
// code 0 whatever the modifiers.
std::optional<KeyPair> CharKey(uint8_t c, Modifiers mods) {
    if (c >= 0x80) return KeyPair{c, 0};
    if (c < 0x20 || c == 0x7F) return std::nullopt;
    uint8_t scan = ScanCodeOfChar(c);
    // Tested before Ctrl, so both together count as Alt.
    if (mods.alt) {
        if (c == ' ') return KeyPair{' ', 57};
        // Alt with a digit has codes apart from the key's own: Alt+3 gives 120 + 2 = 122.
        if (c >= '1' && c <= '9') return KeyPair{0, static_cast<uint8_t>(120 + (c - '1'))};
        if (c == '0') return KeyPair{0, 129};
        if (c == '-') return KeyPair{0, 130};
        if (c == '=') return KeyPair{0, 131};
        if (scan == 0) return std::nullopt;
        return KeyPair{0, scan};
    }
    if (mods.ctrl) {
        // Letters become control characters 1 to 26 in either case: "c" and "C" both give 3.
        if (std::isalpha(c)) return KeyPair{static_cast<uint8_t>(std::tolower(c) - 'a' + 1), scan};
        switch (c) {
            case '[': return KeyPair{27, 26};
            case '\\': return KeyPair{28, 43};
            case ']': return KeyPair{29, 27};
            case '6': return KeyPair{30, 7};
            case '-': return KeyPair{31, 12};
            case '2': return KeyPair{0, 3};
            case ' ': return KeyPair{' ', 57};
            default: return std::nullopt;
        }
    }
    return KeyPair{c, scan};
}

std::optional<KeyPair> KeypadChar(char c) {
    static const char* kKeys = "789-456+1230.*/";
    static const uint8_t kScans[] = {71, 72, 73, 74, 75, 76, 77, 78, 79, 80, 81, 82, 83, 55, 53};
    // A zero would match the end of the string at index 15, one past the last scan code.
    const char* at = c ? std::strchr(kKeys, c) : nullptr;
    if (!at) return std::nullopt;
    return KeyPair{static_cast<uint8_t>(c), kScans[at - kKeys]};
}

}  // namespace pc::frontends
