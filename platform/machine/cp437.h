// Code page 437 as Unicode, glyphs of the control codes included (as the VGA shows them).
#pragma once
#include <cstdint>
#include <cstddef>
#include <string>
#include <string_view>

namespace pc::machine {

char32_t Cp437ToUnicode(uint8_t ch);
void AppendUtf8(std::string& out, char32_t c);
// The code point of a well-formed UTF-8 sequence at text[at], and its length; 0 when none
// starts there (a stray continuation, a cut or overlong sequence, a surrogate, past U+10FFFF).
size_t DecodeUtf8(std::string_view text, size_t at, char32_t& c);
// The code page 437 byte for a character, or -1 when the page lacks it.
int UnicodeToCp437(char32_t c);

}  // namespace pc::machine
