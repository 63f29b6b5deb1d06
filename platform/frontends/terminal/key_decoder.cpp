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
    auto emit = [&](std::optional<KeyPair> k) {
        if (k) out.push_back(*k);
    };
    while (at < held_.size()) {
        std::string_view rest(held_.data() + at, held_.size() - at);
        auto b = static_cast<uint8_t>(rest[0]);
        if (b == kEsc) {
            if (rest.size() == 1) {
                if (!final) break;
                emit(SpecialKey(Special::Esc));
                at += 1;
                continue;
            }
            char kind = rest[1];
            if (kind == '[' || kind == 'O') {
                // CSI: parameters 30-3F, intermediates 20-2F, a final byte 40-7E. The Linux
                // console's F1-F5 are "ESC [ [ A" to "E". SS3: digits for modifiers, a final.
                size_t i = 2;
                std::vector<int> params{0};
                bool linuxF = kind == '[' && rest.size() > 2 && rest[2] == '[';
                if (linuxF) i = 3;
                else {
                    while (i < rest.size() && static_cast<uint8_t>(rest[i]) >= 0x20 &&
                           static_cast<uint8_t>(rest[i]) <= 0x3F) {
                        char p = rest[i++];
                        if (p >= '0' && p <= '9') params.back() = std::min(params.back() * 10 + (p - '0'), kMaxParameter);
                        else if (p == ';') params.push_back(0);
                    }
                }
                if (i >= rest.size()) {
                    if (!final) break;
                    // Not a sequence after all: Esc, then the bytes as typed.
                    emit(SpecialKey(Special::Esc));
                    at += 1;
                    continue;
                }
                char last = rest[i];
                at += i + 1;
                if (static_cast<uint8_t>(last) < 0x40 || static_cast<uint8_t>(last) > 0x7E) continue;
                if (linuxF) {
                    if (last >= 'A' && last <= 'E') emit(SpecialKey(static_cast<Special>(last - 'A')));
                    continue;
                }
                int modifier = kind == 'O' ? params[0] : params.size() > 1 ? params[1] : 1;
                Modifiers mods = ModifiersOf(modifier);
                if (kind == 'O' && last == 'M') {
                    emit(SpecialKey(Special::Enter, mods));
                } else if (kind == '[' && last == 'Z') {
                    emit(SpecialKey(Special::Tab, Modifiers{true, false, false}));
                } else if (kind == '[' && last == '~') {
                    if (auto k = TildeNumber(params[0])) emit(SpecialKey(*k, mods));
                } else if (auto k = FinalLetter(last)) {
                    emit(SpecialKey(*k, mods));
                }
                continue;
            }
            if (kind == kEsc) {
                emit(SpecialKey(Special::Esc));
                at += 1;
                continue;
            }
            // Esc before a key is that key with Alt.
            size_t n = Utf8Length(static_cast<uint8_t>(kind));
            if (n <= 1) {
                emit(SingleByte(static_cast<uint8_t>(kind), static_cast<uint8_t>(kind) != 0x0D));
                at += 2;
                continue;
            }
            at += 1;  // Alt with a character outside ASCII: the character alone
            continue;
        }
        size_t n = Utf8Length(b);
        if (n == 0) {
            at += 1;
            continue;
        }
        if (n == 1) {
            emit(SingleByte(b, false));
            at += 1;
            continue;
        }
        if (rest.size() < n) {
            if (!final) break;
            at = held_.size();
            break;
        }
        char32_t c = b & (0x7F >> n);
        bool valid = true;
        for (size_t k = 1; k < n; ++k) {
            auto cb = static_cast<uint8_t>(rest[k]);
            if ((cb & 0xC0) != 0x80) valid = false;
            c = (c << 6) | (cb & 0x3F);
        }
        if (!valid) {
            at += 1;
            continue;
        }
        at += n;
        int byte = machine::UnicodeToCp437(c);
        if (byte >= 0) emit(CharKey(static_cast<uint8_t>(byte)));
    }
    held_.erase(0, at);
}

}  // namespace pc::frontends
