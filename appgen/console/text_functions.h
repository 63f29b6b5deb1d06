// Small text functions; each gives a new text and leaves its argument as it was.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace appgen {

std::string NumberText(int32_t value);                 // decimal, "-" for negative values
std::string LeftText(std::string_view text, uint8_t n);   // the first n characters, or all
std::string RightText(std::string_view text, uint8_t n);  // the last n characters, or all
std::string UpperText(std::string_view text);           // a-z as A-Z; everything else stays
std::string TwoDigits(uint16_t value);                  // the last two decimal digits, "07" for 7

}  // namespace appgen
