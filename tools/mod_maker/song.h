// A song as the MOD maker holds it between its text source and the module file: four
// channels, 64 rows to a pattern, up to 31 instruments whose samples are synthesised.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace modmaker {

constexpr int kChannels = 4;
constexpr int kRowsPerPattern = 64;
constexpr int kMaxInstruments = 31;
constexpr int kMaxPatterns = 64;
constexpr int kMaxOrders = 128;
constexpr int kDefaultSpeed = 6;
constexpr int kDefaultTempo = 125;

enum class Wave { Square, Saw, Triangle, Sine, Noise, Kick, Snare, Hat };

struct Instrument {
    std::string name;  // at most 22 characters
    Wave wave = Wave::Square;
    int volume = 64;           // 0..64
    int finetune = 0;          // -8..7, in eighths of a semitone
    int octave = 0;            // tonal waves: -2..1, the octave a note sounds in against C-2 ≈ middle C
    int dutyPercent = 50;      // square only: the high part of a cycle
    int decayMs = 0;           // tonal: time from full level to the sustain level; drums: length
    int sustainPercent = 100;  // tonal: level held while the note lasts; 0: the note dies away
};

struct Cell {
    uint16_t period = 0;     // Amiga period; 0: no note
    uint8_t instrument = 0;  // 1..31; 0: keep the channel's instrument
    uint8_t effect = 0;      // command 0..F
    uint8_t param = 0;       // effect 000 is no effect
};

using Row = std::array<Cell, kChannels>;

struct Pattern {
    std::string name;
    std::array<Row, kRowsPerPattern> rows{};
};

struct Song {
    std::string title;          // at most 20 characters
    int speed = kDefaultSpeed;  // ticks per row
    int tempo = kDefaultTempo;  // beats per minute of four rows at speed 6
    std::array<std::optional<Instrument>, kMaxInstruments> instruments;  // slot i is number i + 1
    std::vector<Pattern> patterns;  // as stored: in the order the song first plays them
    std::vector<int> order;         // indices into patterns
};

}  // namespace modmaker
