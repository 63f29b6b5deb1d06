// The five buttons of the main menu as raised or pressed, by their edge attributes alone.
#pragma once
#include <cstdint>

namespace appgen {

constexpr uint8_t kMenuButtons = 5;

// Button n (1-5) spans columns 6-26 of rows 3n + 2 to 3n + 4. Raised: top and left edges white,
// right and bottom edges black, all on light grey. Other numbers are ignored.
void RaiseBar(uint8_t n);
// The same cells with white and black swapped: the button looks pressed.
void SinkBar(uint8_t n);

}  // namespace appgen
