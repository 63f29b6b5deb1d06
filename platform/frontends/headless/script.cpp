/*
 * Turns a script's text into tokens in one pass from left to right. ParseScript cuts the text at
 * white space, except that quoted text is taken whole and decoded by NextChar, one key for each
 * character. A word is tried first as a named key, then as a prefixed form, and last as a single
 * character. Tokens are appended to the caller's list as they are found, so after a failure those
 * before the bad one are still in it.
 */
#include "platform/frontends/headless/script.h"

#include <cctype>
#include <charconv>
#include <cstring>

#include "platform/frontends/message_text.h"
#include "platform/machine/cp437.h"

namespace pc::headless {

namespace {

// Both tables share an index and must keep the same order: 'a' stands at index 10, and entry 10 of
// the codes is 30.
constexpr const char* kLetterRow = "qwertyuiopasdfghjklzxcvbnm";
constexpr uint8_t kLetterScan[26] = {16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 30, 31, 32,
                                     33, 34, 35, 36, 37, 38, 44, 45, 46, 47, 48, 49, 50};

uint8_t LetterScan(char letter) {
    // The caller must pass a letter: strchr also finds the closing zero of the row, at index 26,
    // past the end of the codes.
    const char* at = std::strchr(kLetterRow, std::tolower(static_cast<unsigned char>(letter)));
    return at ? kLetterScan[at - kLetterRow] : 0;
}

struct Named {
    const char* name;
    uint8_t character, scanCode;
};
// Names match exactly, case included. A key that types nothing has character 0 and is told by its
// scan code; Alt+] is listed because the Alt+ form in ParseScript takes only capital letters.
constexpr Named kNamedKeys[] = {
    {"F1", 0, 59},    {"F2", 0, 60},      {"F3", 0, 61},        {"F4", 0, 62},
    {"F5", 0, 63},    {"F6", 0, 64},      {"F7", 0, 65},        {"F8", 0, 66},
    {"F9", 0, 67},    {"F10", 0, 68},     {"F11", 0, 133},      {"F12", 0, 134},
    {"Up", 0, 72},    {"Down", 0, 80},    {"Left", 0, 75},      {"Right", 0, 77},
    {"Home", 0, 71},  {"End", 0, 79},     {"PgUp", 0, 73},      {"PgDn", 0, 81},
    {"Ins", 0, 82},   {"Del", 0, 83},     {"Enter", 13, 28},    {"Esc", 27, 1},
    {"Tab", 9, 15},   {"ShiftTab", 0, 15}, {"Backspace", 8, 14}, {"Space", 32, 57},
    {"Alt+]", 0, 27},
};

ScriptToken Key(uint8_t character, uint8_t scanCode) {
    ScriptToken t;
    t.character = character;
    t.scanCode = scanCode;
    return t;
}

// Decodes one UTF-8 character at text[i], advancing i. A byte that does not begin a
// well-formed character (a broken or overlong sequence, one past U+10FFFF) stands for itself.
char32_t NextChar(std::string_view text, size_t& i) {
    auto b = static_cast<unsigned char>(text[i++]);
    int extra = b >= 0xF8 ? 0 : b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    if (extra == 0 || i + extra > text.size()) return b;
    // The lead byte keeps 5, 4 or 3 payload bits as the sequence grows. C3 A9 gives 3, then 3 * 64
    // + 29h = E9h.
    char32_t c = b & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        auto n = static_cast<unsigned char>(text[i + k]);
        // i has not moved past the lead byte yet, so what follows a broken start is decoded afresh
        // by the next call.
        if ((n & 0xC0) != 0x80) return b;
        c = (c << 6) | (n & 0x3F);
    }
    constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
    if (c < kLeast[extra] || c > 0x10FFFF) return b;
    i += extra;
    return c;
}

}  // namespace

uint8_t ScanCodeOf(uint8_t c) {
    if (std::isalpha(c)) return LetterScan(static_cast<char>(c));
    static const char* kDigits = "1234567890";
    // The zero check is needed because strchr would match the closing zero. '1' gives 2 and '0',
    // last in the row, gives 2 + 9 = 11.
    if (const char* at = c ? std::strchr(kDigits, c) : nullptr) return static_cast<uint8_t>(2 + (at - kDigits));
    static const std::pair<const char*, uint8_t> kSigns[] = {
        {"!", 2},  {"@", 3},  {"#", 4},  {"$", 5},  {"%", 6},  {"^", 7},  {"&", 8},
        {"*", 9},  {"(", 10}, {")", 11}, {"-_", 12}, {"=+", 13}, {"[{", 26}, {"]}", 27},
        {";:", 39}, {"'\"", 40}, {"`~", 41}, {"\\|", 43}, {",<", 51}, {".>", 52}, {"/?", 53},
        {" ", 57}};
    for (const auto& [chars, scan] : kSigns)
        if (c && std::strchr(chars, c)) return scan;
    return 0;
}

bool ParseScript(std::string_view script, std::vector<ScriptToken>& out, std::string& error) {
    size_t i = 0;
    while (i < script.size()) {
        if (std::isspace(static_cast<unsigned char>(script[i]))) {
            ++i;
            continue;
        }
        if (script[i] == '"') {
            // There is no escape for a quote inside quoted text; char:34 gives that character,
            // with scan code 0.
            size_t close = script.find('"', i + 1);
            if (close == std::string_view::npos) {
                error = "unterminated quoted text in the script: " + frontends::QuotedForMessage(script.substr(i));
                return false;
            }
            std::string_view text = script.substr(i + 1, close - i - 1);
            for (size_t k = 0; k < text.size();) {
                char32_t c = NextChar(text, k);
                int byte = c < 0x80 ? static_cast<int>(c) : machine::UnicodeToCp437(c);
                if (byte < 0) {
                    error = "a character of the quoted text has no code page 437 form: " + frontends::QuotedForMessage(text);
                    return false;
                }
                out.push_back(Key(static_cast<uint8_t>(byte), ScanCodeOf(static_cast<uint8_t>(byte))));
            }
            i = close + 1;
            continue;
        }
        size_t end = i;
        while (end < script.size() && !std::isspace(static_cast<unsigned char>(script[end]))) ++end;
        std::string_view token = script.substr(i, end - i);
        i = end;

        bool known = false;
        for (const Named& k : kNamedKeys) {
            if (token == k.name) {
                out.push_back(Key(k.character, k.scanCode));
                known = true;
                break;
            }
        }
        if (known) continue;
        uint64_t n = 0;
        // Ctrl+C gives character 3 with the scan code of C, 46; a small letter falls through to
        // the error.
        if (token.size() == 6 && token.substr(0, 5) == "Ctrl+" && std::isupper(static_cast<unsigned char>(token[5]))) {
            out.push_back(Key(static_cast<uint8_t>(token[5] - 'A' + 1), LetterScan(token[5])));
        } else if (token.size() == 5 && token.substr(0, 4) == "Alt+" &&
                   std::isupper(static_cast<unsigned char>(token[4]))) {
            out.push_back(Key(0, LetterScan(token[4])));
        } else if (token.substr(0, 5) == "char:" && ParseDecimal(token.substr(5), 0, 255, n)) {
            // The scan code stays 0 even where the character has a key of its own: char:65 differs
            // from a plain A, which carries 30.
            out.push_back(Key(static_cast<uint8_t>(n), 0));
        } else if (token.substr(0, 5) == "scan:" && ParseDecimal(token.substr(5), 0, 255, n)) {
            out.push_back(Key(0, static_cast<uint8_t>(n)));
        } else if (token.substr(0, 5) == "snap:" && token.size() > 5 &&
                   token.find('/') == std::string_view::npos) {
            ScriptToken t;
            t.kind = ScriptToken::Kind::Snap;
            t.name = std::string(token.substr(5));
            out.push_back(t);
        } else if (token[0] == '+' && ParseDecimal(token.substr(1), 0, 1'000'000'000, n)) {
            ScriptToken t;
            t.kind = ScriptToken::Kind::Wait;
            t.ms = static_cast<int64_t>(n);
            out.push_back(t);
        } else if (token.size() == 1) {
            // One byte only: a character outside ASCII takes several bytes in UTF-8 and must be
            // put in quotes.
            auto c = static_cast<uint8_t>(token[0]);
            out.push_back(Key(c, ScanCodeOf(c)));
        } else {
            error = "unknown script token " + frontends::QuotedName(token);
            return false;
        }
    }
    return true;
}

}  // namespace pc::headless
