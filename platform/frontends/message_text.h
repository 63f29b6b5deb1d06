// Names that the user's terminal will see in a message on standard error: a path may hold
// any byte, and a raw ESC or BEL in it would retitle, reprogram or ring the terminal. Every
// message that shows a path or an argument shows it through QuotedForMessage.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pc::frontends {

namespace message_text_detail {

// The length of the valid UTF-8 sequence at text[at], or 0 when none starts there: no
// overlong form, no surrogate, nothing past U+10FFFF.
inline size_t Utf8Length(std::string_view text, size_t at) {
    auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    uint8_t lead = byte(at);
    size_t length = 0;
    uint8_t low = 0x80, high = 0xBF;  // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    }
    if (length == 0 || at + length > text.size()) return 0;
    if (byte(at + 1) < low || byte(at + 1) > high) return 0;
    for (size_t i = 2; i < length; ++i)
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
    return length;
}

inline void AppendHex(std::string& out, uint8_t b) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += "\\x";
    out += kHex[b >> 4];
    out += kHex[b & 15];
}

}  // namespace message_text_detail

// The text as a terminal may show it, as `ls -b` writes names: a control byte (below 20h, 7Fh,
// and the C1 controls U+0080 to U+009F, which some terminals obey as escapes) and every byte
// that is not part of valid UTF-8 become \xNN in lower-case hex, a backslash becomes \\, and
// everything else, printable UTF-8 included, stays as it is.
inline std::string QuotedForMessage(std::string_view text) {
    using namespace message_text_detail;
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        auto b = static_cast<uint8_t>(text[i]);
        if (b == '\\') {
            out += "\\\\";
            ++i;
        } else if (b < 0x20 || b == 0x7F) {
            AppendHex(out, b);
            ++i;
        } else if (b < 0x80) {
            out += static_cast<char>(b);
            ++i;
        } else if (size_t n = Utf8Length(text, i); n == 0) {
            AppendHex(out, b);
            ++i;
        } else if (b == 0xC2 && static_cast<uint8_t>(text[i + 1]) <= 0x9F) {
            AppendHex(out, b);
            AppendHex(out, static_cast<uint8_t>(text[i + 1]));
            i += 2;
        } else {
            out.append(text.substr(i, n));
            i += n;
        }
    }
    return out;
}

// A path or an argument in a message: quoted as above, between single quotes.
// Appended piece by piece: GCC 12 warns falsely about a literal plus a string at -O2 and up.
inline std::string QuotedName(std::string_view text) {
    std::string out = "'";
    out.append(QuotedForMessage(text)).append("'");
    return out;
}

}  // namespace pc::frontends
