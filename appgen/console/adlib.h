// The FM card (OPL2) at ports 388h and 389h: register writes with the chip's delays, the timer
// test that finds the card, its reset, and one note on channel 8.
#pragma once
#include <cstdint>

namespace appgen {

struct FmCard {
    bool AdLibPresent = false;  // found at start-up; never changes afterwards
};

// Register to 388h, six status reads, value to 389h, 35 status reads.
void OplWrite(uint8_t reg, uint8_t value);
// The card answers when its status shows no timer flag before timer 1 runs and both flags
// (E0h masked: C0h) a millisecond after it started.
bool DetectAdLib();
// Every register from 02h to F5h to zero, between a waveform-select enable and its reset.
void ResetAdLib();
// Block (bits 10-12) and F-number (bits 0-9) of the channel's frequency word for hz, which is
// held to 1-6243.
uint16_t AdLibFrequencyWord(uint16_t hz);
// Programs channel 8's two operators and keys the note on; nothing without the card.
void AdLibNote(uint16_t frequency);
// Keys channel 8 off (the note fades at its release rate); nothing without the card.
void AdLibOff();

}  // namespace appgen
