// Names that the user's terminal will see in a message on standard error: a path may hold
// any byte, and a raw ESC or BEL in it would retitle, reprogram or ring the terminal. Every
// message that shows a path or an argument shows it through QuotedForMessage.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/machine/cp437.h"

namespace pc::frontends {

namespace message_text_detail {

inline void AppendHex(std::string& out, uint8_t b) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += "\\x";
    out += kHex[b >> 4];
    out += kHex[b & 15];
}

}  // namespace message_text_detail

// The text as a terminal may show it, as `ls -b` writes names: a control byte (below 20h, 7Fh,
// and the C1 controls U+0080 to U+009F, which some terminals obey as escapes) and every byte
// that is not part of valid UTF-8 become \xNN in lower-case hex, a backslash becomes \\ (unless
// asked to stay: a page shows a name, no one reads it back), and everything else, printable
// UTF-8 included, stays as it is.
inline std::string QuotedForMessage(std::string_view text, bool doubleBackslash = true) {
    using namespace message_text_detail;
    std::string out;
    out.reserve(text.size());
    char32_t c = 0;
    for (size_t i = 0; i < text.size();) {
        auto b = static_cast<uint8_t>(text[i]);
        if (b == '\\' && doubleBackslash) {
            out += "\\\\";
            ++i;
        } else if (b < 0x20 || b == 0x7F) {
            AppendHex(out, b);
            ++i;
        } else if (b < 0x80) {
            out += static_cast<char>(b);
            ++i;
        } else if (size_t n = machine::DecodeUtf8(text, i, c); n == 0) {
            AppendHex(out, b);
            ++i;
        } else if (c < 0xA0) {  // a C1 control, C2 80 to C2 9F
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
