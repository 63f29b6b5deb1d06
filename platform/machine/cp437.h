// Code page 437 as Unicode, glyphs of the control codes included (as the VGA shows them).
#pragma once
#include <cstdint>
#include <string>

namespace pc::machine {

char32_t Cp437ToUnicode(uint8_t ch);
void AppendUtf8(std::string& out, char32_t c);
// The code page 437 byte for a character, or -1 when the page lacks it.
int UnicodeToCp437(char32_t c);

}  // namespace pc::machine
