#include "platform/frontends/terminal/key_decoder.h"

#include <algorithm>
#include <optional>

#include "platform/machine/cp437.h"

namespace pc::frontends {

namespace {

constexpr char kEsc = '\x1b';
// Longer numbers in a sequence stop here, far beyond every key's number, so that typed or
// pasted digits never overflow.
constexpr int kMaxParameter = 32767;

// The modifier parameter of xterm's sequences: 1 + (1 shift, 2 alt, 4 ctrl).
Modifiers ModifiersOf(int parameter) {
    Modifiers m;
    int bits = parameter > 1 ? parameter - 1 : 0;
    m.shift = bits & 1;
    m.alt = bits & 2;
    m.ctrl = bits & 4;
    return m;
}

std::optional<Special> FinalLetter(char c) {
    switch (c) {
        case 'A': return Special::Up;
        case 'B': return Special::Down;
        case 'C': return Special::Right;
        case 'D': return Special::Left;
        case 'H': return Special::Home;
        case 'F': return Special::End;
        case 'P': return Special::F1;
        case 'Q': return Special::F2;
        case 'R': return Special::F3;
        case 'S': return Special::F4;
        default: return std::nullopt;
    }
}

std::optional<Special> TildeNumber(int n) {
    switch (n) {
        case 1: case 7: return Special::Home;
        case 2: return Special::Ins;
        case 3: return Special::Del;
        case 4: case 8: return Special::End;
        case 5: return Special::PgUp;
        case 6: return Special::PgDn;
        case 11: return Special::F1;
        case 12: return Special::F2;
        case 13: return Special::F3;
        case 14: return Special::F4;
        case 15: return Special::F5;
        case 17: return Special::F6;
        case 18: return Special::F7;
        case 19: return Special::F8;
        case 20: return Special::F9;
        case 21: return Special::F10;
        case 23: return Special::F11;
        case 24: return Special::F12;
        default: return std::nullopt;
    }
}

// One control byte or ASCII character typed on its own.
std::optional<KeyPair> SingleByte(uint8_t b, bool alt) {
    Modifiers mods;
    mods.alt = alt;
    switch (b) {
        case 0x0D: return SpecialKey(Special::Enter);
        case 0x0A: return KeyPair{10, 28};
        case 0x09: return SpecialKey(Special::Tab, mods);
        case 0x08:
        case 0x7F: return SpecialKey(Special::Backspace, mods);
        case 0x1C: return KeyPair{28, 43};
        case 0x1D: return KeyPair{29, 27};
        case 0x1E: return KeyPair{30, 7};
        case 0x1F: return KeyPair{31, 12};
        case 0x00: return std::nullopt;
        default: break;
    }
    if (b < 0x1B) {
        if (alt) return CharKey(static_cast<uint8_t>('a' + b - 1), mods);
        return KeyPair{b, ScanCodeOfChar(static_cast<uint8_t>('a' + b - 1))};
    }
    return CharKey(b, mods);
}

// Length of the UTF-8 character starting with this byte, 0 for a byte that starts none.
size_t Utf8Length(uint8_t b) {
    if (b < 0x80) return 1;
    if (b >= 0xF0 && b < 0xF8) return 4;
    if (b >= 0xE0) return b < 0xF0 ? 3 : 0;
    if (b >= 0xC2) return 2;
    return 0;
}

void Emit(std::optional<KeyPair> k, std::vector<KeyPair>& out) {
    if (k) out.push_back(*k);
}

// Each handler below decodes one key from the front of `rest`: it gives how many bytes it took,
// or 0 when it needs bytes that have not come yet. `final`: no more are coming for what is
// held, so what is unfinished ends here.

// CSI parameters (30-3F: digits, ';' between numbers) and intermediates (20-2F) from `at`;
// gives where they end.
size_t ParseParameters(std::string_view rest, size_t at, std::vector<int>& params) {
    while (at < rest.size() && static_cast<uint8_t>(rest[at]) >= 0x20 && static_cast<uint8_t>(rest[at]) <= 0x3F) {
        char p = rest[at++];
        if (p >= '0' && p <= '9') params.back() = std::min(params.back() * 10 + (p - '0'), kMaxParameter);
        else if (p == ';') params.push_back(0);
    }
    return at;
}

// The key of a finished CSI or SS3 sequence by its kind ('[' or 'O'), final byte and numbers.
std::optional<KeyPair> SequenceKey(char kind, char last, const std::vector<int>& params) {
    Modifiers mods = ModifiersOf(kind == 'O' ? params[0] : params.size() > 1 ? params[1] : 1);
    if (kind == 'O' && last == 'M') return SpecialKey(Special::Enter, mods);
    if (kind == '[' && last == 'Z') return SpecialKey(Special::Tab, Modifiers{true, false, false});
    if (kind == '[' && last == '~') {
        if (auto k = TildeNumber(params[0])) return SpecialKey(*k, mods);
        return std::nullopt;
    }
    if (auto k = FinalLetter(last)) return SpecialKey(*k, mods);
    return std::nullopt;
}

// "ESC [" or "ESC O" and what follows: parameters, intermediates and a final byte 40-7E. The
// Linux console's F1-F5 are "ESC [ [ A" to "E". A sequence of an unknown key is taken whole.
size_t DecodeSequence(std::string_view rest, bool final, std::vector<KeyPair>& out) {
    char kind = rest[1];
    bool linuxF = kind == '[' && rest.size() > 2 && rest[2] == '[';
    std::vector<int> params{0};
    size_t i = linuxF ? 3 : ParseParameters(rest, 2, params);
    if (i >= rest.size()) {
        if (!final) return 0;
        // Not a sequence after all: Esc, then the bytes as typed.
        out.push_back(SpecialKey(Special::Esc));
        return 1;
    }
    char last = rest[i];
    if (static_cast<uint8_t>(last) < 0x40 || static_cast<uint8_t>(last) > 0x7E) return i + 1;
    if (!linuxF) Emit(SequenceKey(kind, last, params), out);
    else if (last >= 'A' && last <= 'E') out.push_back(SpecialKey(static_cast<Special>(last - 'A')));
    return i + 1;
}

// Esc before a key is that key with Alt (Alt+Enter is Enter as the BIOS gives it); with a
// character outside ASCII, the Esc is dropped and the character comes alone.
size_t DecodeAlt(std::string_view rest, std::vector<KeyPair>& out) {
    auto key = static_cast<uint8_t>(rest[1]);
    if (Utf8Length(key) > 1) return 1;
    Emit(SingleByte(key, key != 0x0D), out);
    return 2;
}

// Esc: alone (once its time is up), the start of a sequence, or an Alt prefix.
size_t DecodeEscape(std::string_view rest, bool final, std::vector<KeyPair>& out) {
    if (rest.size() == 1 || rest[1] == kEsc) {
        if (rest.size() == 1 && !final) return 0;
        out.push_back(SpecialKey(Special::Esc));
        return 1;
    }
    if (rest[1] == '[' || rest[1] == 'O') return DecodeSequence(rest, final, out);
    return DecodeAlt(rest, out);
}

// A control byte, an ASCII character, or a UTF-8 character as its code page 437 byte (none
// where the page has no such character). A broken UTF-8 byte is dropped; a character cut off at
// the end of what is held waits for the rest, or is dropped when none comes.
size_t DecodeText(std::string_view rest, bool final, std::vector<KeyPair>& out) {
    auto b = static_cast<uint8_t>(rest[0]);
    size_t n = Utf8Length(b);
    if (n == 0) return 1;
    if (n == 1) {
        Emit(SingleByte(b, false), out);
        return 1;
    }
    if (rest.size() < n) return final ? rest.size() : 0;
    char32_t c = b & (0x7F >> n);
    for (size_t k = 1; k < n; ++k) {
        auto cb = static_cast<uint8_t>(rest[k]);
        if ((cb & 0xC0) != 0x80) return 1;
        c = (c << 6) | (cb & 0x3F);
    }
    int byte = machine::UnicodeToCp437(c);
    if (byte >= 0) Emit(CharKey(static_cast<uint8_t>(byte)), out);
    return n;
}

}  // namespace

void KeyDecoder::Feed(std::string_view bytes, int64_t nowNs, std::vector<KeyPair>& out) {
    size_t heldBefore = held_.size();
    held_.append(bytes);
    size_t total = held_.size();
    Decode(false, out);
    // What is still held began in these bytes unless the old held bytes are all still there.
    if (!held_.empty() && (heldBefore == 0 || total - held_.size() >= heldBefore)) heldSinceNs_ = nowNs;
}

void KeyDecoder::Expire(int64_t nowNs, std::vector<KeyPair>& out) {
    if (held_.empty() || nowNs < heldSinceNs_ + kEscTimeoutNs) return;
    Decode(true, out);
}

// Takes whole keys off the front of held_. `final`: no more bytes are coming for what is
// held, so an unfinished sequence ends here.
void KeyDecoder::Decode(bool final, std::vector<KeyPair>& out) {
    size_t at = 0;
    while (at < held_.size()) {
        std::string_view rest(held_.data() + at, held_.size() - at);
        size_t used = rest[0] == kEsc ? DecodeEscape(rest, final, out) : DecodeText(rest, final, out);
        if (used == 0) break;
        at += used;
    }
    held_.erase(0, at);
}

}  // namespace pc::frontends
