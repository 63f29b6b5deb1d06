// A number on a command line or in a script: decimal digits only.
#pragma once
#include <charconv>
#include <cstdint>
#include <string_view>

namespace pc::frontends {

// A number of decimal digits only (no sign, no blank) from least to most.
inline bool ParseDecimal(std::string_view text, uint64_t least, uint64_t most, uint64_t& value) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return false;
    uint64_t v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || v < least || v > most) return false;
    value = v;
    return true;
}

}  // namespace pc::frontends
