#include "appgen/console/adlib.h"

#include "appgen/console/console_state.h"
#include "platform/opl.h"
#include "platform/timer.h"

namespace appgen {

namespace {

// The chip needs 3.3 us after an address write and 23 us after a data write before the next
// access; a status read takes about as long as the PC's bus needs for one.
void StatusReads(int count) {
    for (int i = 0; i < count; ++i) pc::InPort(pc::kOplAddress);
}

}  // namespace

void OplWrite(uint8_t reg, uint8_t value) {
    pc::OutPort(pc::kOplAddress, reg);
    StatusReads(6);
    pc::OutPort(pc::kOplData, value);
    StatusReads(35);
}

bool DetectAdLib() {
    OplWrite(0x04, 0x60);  // mask both timers
    OplWrite(0x04, 0x80);  // and clear their flags
    uint8_t before = pc::InPort(pc::kOplAddress);
    OplWrite(0x02, 0xFF);  // timer 1 overflows after one count of 80 us
    OplWrite(0x04, 0x21);
    pc::Delay(1);
    uint8_t after = pc::InPort(pc::kOplAddress);
    OplWrite(0x04, 0x60);
    OplWrite(0x04, 0x80);
    return (before & 0xE0) == 0x00 && (after & 0xE0) == 0xC0;
}

void ResetAdLib() {
    OplWrite(0x01, 0x20);
    for (int reg = 0x02; reg <= 0xF5; ++reg) OplWrite(static_cast<uint8_t>(reg), 0x00);
    OplWrite(0x01, 0x00);
}

uint16_t AdLibFrequencyWord(uint16_t hz) {
    uint32_t f = hz == 0 ? 1 : hz > 6243 ? 6243 : hz;
    // Block b covers up to 64 x 2^(b - 1) Hz; the top band runs on to 6243 Hz, where the
    // F-number reaches its 10-bit limit.
    uint32_t block = 1;
    while (block < 7 && f > (64u << (block - 1))) ++block;
    // F-number = f x 2^(20 - block) / 50000, rounded to nearest (the quotient never ends in .5).
    uint32_t scaled = f << (20 - block);
    uint32_t fNumber = (scaled + 25000) / 50000;
    return static_cast<uint16_t>(fNumber | (block << 10));
}

void AdLibNote(uint16_t frequency) {
    if (!Console().fm.AdLibPresent) return;
    uint16_t w = AdLibFrequencyWord(frequency);
    // Channel 8's operators are 12h (modulator) and 15h (carrier): a plain sine voice with an
    // instant attack that holds and then releases slowly.
    OplWrite(0x32, 0x01);
    OplWrite(0x52, 0x10);
    OplWrite(0x72, 0xF0);
    OplWrite(0x92, 0x77);
    OplWrite(0x35, 0x01);
    OplWrite(0x55, 0x00);
    OplWrite(0x75, 0xF0);
    OplWrite(0x95, 0x77);
    OplWrite(0xA8, static_cast<uint8_t>(w & 0xFF));
    OplWrite(0xB8, static_cast<uint8_t>((w >> 8) | 0x20));  // key on
}

void AdLibOff() {
    if (!Console().fm.AdLibPresent) return;
    OplWrite(0xB8, 0x00);
}

}  // namespace appgen
