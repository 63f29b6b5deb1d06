/*
 * Fades the screen by rewriting the VGA colour registers and runs a timed slideshow built on those
 * fades. SavePalette has to come before RestorePalette or ShowRoster, since both write back the
 * colours kept in the shared palette state. FadePalette works on whatever the DAC holds at that
 * moment and leaves the saved copy untouched.
 */
#include "viewer/palette_effects.h"
#include "viewer/viewer_state.h"

#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/palette.h"
#include "platform/timer.h"
#include "platform/video.h"
#include "viewer/music_player.h"
#include "viewer/screen_images.h"
#include "viewer/settings.h"
#include "viewer/shell.h"

namespace viewer {

namespace {

// Waits until the vertical retrace begins and then until it ends, so that the DAC access
// that follows lands between two frames.
void WaitRetrace() {
    while (!(pc::InPort(pc::kInputStatus1) & pc::kRetraceBit)) {
    }
    while (pc::InPort(pc::kInputStatus1) & pc::kRetraceBit) {
    }
}

void ReadDac(Palette& into) {
    WaitRetrace();
    pc::OutPort(pc::kDacReadIndex, 0);
    for (uint8_t& b : into) b = pc::InPort(pc::kDacData);
}

void WriteDac(const Palette& from) {
    WaitRetrace();
    pc::OutPort(pc::kDacWriteIndex, 0);
    for (uint8_t b : from) pc::OutPort(pc::kDacData, b);
}

void SetCursorHidden(bool hidden) {
    uint8_t start = 0, end = 0;
    pc::BiosGetCursorShape(start, end);
    // Bit 5 of the start line turns the text cursor off: 6 becomes 0x26 and back, with the shape
    // kept.
    start = hidden ? (start | 0x20) : (start & ~0x20);
    pc::BiosSetCursorShape(start, end);
}

void ShowImage(int index) { pc::CopyToScreen(ScreenImageCells(index)); }

}  // namespace

PaletteState& Palettes() { return viewerState.palettes; }

void SavePalette() { ReadDac(Palettes().SavedPalette); }
void RestorePalette() { WriteDac(Palettes().SavedPalette); }

void WhitePalette() {
    Palette white;
    white.fill(255);  // the DAC keeps the low six bits: 63, full intensity
    WriteDac(white);
}

void FadePalette(uint8_t p, uint8_t n) {
    Palette& work = Palettes().work;
    // The counter is an int so that n = 255 still ends the loop; an 8-bit one would wrap to 0.
    for (int pass = 0; pass <= n; ++pass) {
        ReadDac(work);
        // Zero stays zero; a decrement would wrap to 255, which the DAC takes as 63, a flash at
        // full brightness.
        for (uint8_t& b : work)
            if (b != 0) --b;
        WriteDac(work);
        pc::Delay(p);
    }
}

void HideCursor() { SetCursorHidden(true); }
void ShowCursor() { SetCursorHidden(false); }

void ShowRoster() {
    ViewerSettings& settings = Settings();
    pc::TextBackground(0);
    MusicStop();
    settings.NextTrack = false;
    StartMusic();
    pc::Delay(1850);
    pc::ClearScreen();
    pc::Delay(1675);
    WhitePalette();
    // White is 63 in each component, so 64 passes end in black, and the next image is copied
    // unseen until RestorePalette brings the colours back.
    FadePalette(0, 63);
    ShowImage(1);
    RestorePalette();
    pc::Delay(4500);
    pc::ClearScreen();
    // Appears at once, in the colours restored for image 1, as no fade came between.
    ShowImage(2);
    pc::Delay(5250);
    FadePalette(0, 63);
    pc::ClearScreen();
    ShowImage(3);
    RestorePalette();
    pc::Delay(4650);
    FadePalette(0, 63);
    pc::ClearScreen();
    ShowImage(4);
    RestorePalette();
    pc::Delay(settings.RosterDelay);
    FadePalette(0, 63);
    pc::ClearScreen();
    ShowImage(5);
    RestorePalette();
    while (!pc::KeyPressed()) {
    }
    if (pc::ReadKey() == 0) pc::ReadKey();
}

}  // namespace viewer
