// The crunched screen stream: its byte codes, shared by the decoder and the tool that crunches
// the generator's screen sources, and a stream with its byte count.
#pragma once
#include <cstdint>

namespace appgen::crunch {

// Codes below 32; every byte from 32 up is a character.
constexpr uint8_t kLastForeground = 15;   // 0-15: foreground
constexpr uint8_t kFirstBackground = 16;  // 16-23: background 0-7
constexpr uint8_t kLastBackground = 23;
constexpr uint8_t kNewLine = 24;  // back to the column the drawing started in, one row down
constexpr uint8_t kBlankRun = 25;  // n: n + 1 blanks
constexpr uint8_t kCharRun = 26;   // n, c: n + 1 copies of c
constexpr uint8_t kBlinkToggle = 27;
constexpr uint8_t kFirstCharacter = 32;  // 28-31 do nothing

}  // namespace appgen::crunch

namespace appgen {

// A stream with its byte count, which the stream itself does not hold.
struct Crunched {
    const uint8_t* bytes = nullptr;
    int16_t length = 0;
};

}  // namespace appgen
