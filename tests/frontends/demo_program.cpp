/*
 * Draws a test screen straight into text memory at segment 0xB800, then loops over the keyboard
 * until Esc returns or 'e' raises a run-time error. A key is logged before any action it starts.
 * The key log is the only state kept between keys, so DrawScreen can rebuild the whole screen
 * after an action has replaced it.
 */
#include "tests/frontends/demo_program.h"

#include <cstdio>
#include <string>

#include "platform/console.h"
#include "platform/dos.h"
#include "platform/keyboard.h"
#include "platform/palette.h"
#include "platform/ports.h"
#include "platform/program.h"
#include "platform/speaker.h"
#include "platform/timer.h"
#include "platform/video.h"

namespace demo {

namespace {

constexpr int kLogRows = 8;
// Oldest line first, newest last. No line may exceed 20 characters, because the padding computes
// 20 minus its size unsigned; the longest made here, such as "key 103 'g'", has 11.
std::string keyLog[kLogRows];

void Cell(int column, int row, uint8_t ch, uint8_t attr) {
    // Columns and rows count from 1 and each cell takes two bytes, character then attribute:
    // column 40, row 13 gives (12 * 80 + 39) * 2 = 1998.
    auto offset = static_cast<uint16_t>(((row - 1) * 80 + (column - 1)) * 2);
    pc::PokeByte(0xB800, offset, ch);
    pc::PokeByte(0xB800, static_cast<uint16_t>(offset + 1), attr);
}

void Text(int column, int row, const std::string& text, uint8_t attr) {
    for (size_t i = 0; i < text.size(); ++i) Cell(column + static_cast<int>(i), row, static_cast<uint8_t>(text[i]), attr);
}

void DrawScreen() {
    // Bit 5 of the start line hides the cursor; the Esc branch sets a visible shape again.
    pc::BiosSetCursorShape(0x20, 0x00);
    pc::BiosSetOverscan(1);
    pc::SetTextAttr(0x1F);
    pc::ClearScreen();
    Text(3, 1, "Front end demo", 0x1E);
    // A double-line box round every glyph of the code page, each in a colour of its own.
    Cell(2, 3, 0xC9, 0x1B);
    Cell(35, 3, 0xBB, 0x1B);
    Cell(2, 12, 0xC8, 0x1B);
    Cell(35, 12, 0xBC, 0x1B);
    for (int c = 3; c <= 34; ++c) Cell(c, 3, 0xCD, 0x1B), Cell(c, 12, 0xCD, 0x1B);
    for (int r = 4; r <= 11; ++r) Cell(2, r, 0xBA, 0x1B), Cell(35, r, 0xBA, 0x1B);
    for (int i = 0; i < 256; ++i) {
        // The background is the row in the box, 0 to 7, and the foreground runs down from 15:
        // glyph 65 gets background 2 and foreground 14, so 0x2E.
        auto attr = static_cast<uint8_t>(((i / 32) % 8) << 4 | (15 - i % 16));
        // Equal colours would make the glyph invisible, so the foreground's bright bit is flipped:
        // glyph 46 goes from 0x11 to 0x19.
        if ((attr >> 4) == (attr & 15)) attr ^= 0x08;
        Cell(3 + i % 32, 4 + i / 32, static_cast<uint8_t>(i), attr);
    }
    Text(40, 3, "Last keys:", 0x1F);
    for (int i = 0; i < kLogRows; ++i) Text(40, 4 + i, keyLog[i] + std::string(20 - keyLog[i].size(), ' '), 0x1A);
    Text(1, 25, " G graphics  F fade  T tones  X outside program  E error  Esc end ", 0x70);
}

void LogKey(const std::string& line) {
    // Moves each line up one place, dropping the oldest and freeing the last row for the new one.
    for (int i = 0; i + 1 < kLogRows; ++i) keyLog[i] = keyLog[i + 1];
    keyLog[kLogRows - 1] = line;
    for (int i = 0; i < kLogRows; ++i) Text(40, 4 + i, keyLog[i] + std::string(20 - keyLog[i].size(), ' '), 0x1A);
}

void Graphics() {
    pc::BiosSetMode(0x13);
    // Blocks of 20 by 25 pixels in the colours 0 to 127, and a white frame at the picture's edge.
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            // Sixteen blocks across and eight down: the pixel at x 45, y 60 gets 2 + 2 * 16 = 34.
            uint8_t colour = static_cast<uint8_t>(x / 20 + (y / 25) * 16);
            if (x == 0 || y == 0 || x == 319 || y == 199) colour = 15;
            pc::PokeByte(0xA000, static_cast<uint16_t>(y * 320 + x), colour);
        }
    }
    pc::ReadKey();
    pc::BiosSetMode(3);
    DrawScreen();
}

void Fade() {
    uint8_t saved[768];
    // Setting the read index once is enough: the palette port steps through red, green and blue of
    // all 256 entries, 768 bytes in all.
    pc::OutPort(0x3C7, 0);
    for (uint8_t& b : saved) b = pc::InPort(0x3C9);
    // 22 steps from full brightness to black, with 15 ms after each. Scaling always starts from
    // the saved values, so rounding does not build up: 42 at level 30 becomes 20.
    for (int level = 63; level >= 0; level -= 3) {
        pc::OutPort(0x3C8, 0);
        for (uint8_t b : saved) pc::OutPort(0x3C9, static_cast<uint8_t>(b * level / 63));
        pc::Delay(15);
    }
    // Puts the original palette back; without this the screen would stay black.
    pc::OutPort(0x3C8, 0);
    for (uint8_t b : saved) pc::OutPort(0x3C9, b);
}

void Tones() {
    pc::Sound(660);
    pc::Delay(100);
    pc::Sound(880);
    pc::Delay(50);
    pc::Sound(440);
    pc::Delay(75);
    pc::NoSound();
}

// Computes without a pause or a wait until the file GO.ON appears, with "busy" on the screen
// all along: only a front end that looks by itself shows it.
void Busy() {
    Text(40, 13, "busy", 0x1E);
    pc::TextFile f;
    while (pc::TryReset(f, "GO.ON") != 0) {
    }
    pc::TryClose(f);
    Text(40, 13, "done", 0x1E);
}

std::string Number(int v) {
    char text[8];
    // Pads to three places so that the log lines up; the values passed are bytes, at most 255, and
    // fit the buffer.
    std::snprintf(text, sizeof text, "%3d", v);
    return text;
}

}  // namespace

void FrontEndDemoMain() {
    // Proof for the tests that every end runs the exit chain.
    pc::AddExitAction([] {
        pc::TextFile f;
        if (pc::TryRewrite(f, "EXITED.TXT") != 0) return;
        pc::WriteLine(f, "exit chain ran");
        pc::TryClose(f);
    });
    DrawScreen();
    for (;;) {
        if (!pc::KeyPressed()) continue;
        uint8_t ch = pc::ReadKey();
        // A zero announces a special key whose code is the next byte. It must be read here, or the
        // next turn would take it for an ordinary key.
        if (ch == 0) {
            LogKey("key   0 " + Number(pc::ReadKey()));
            continue;
        }
        // Control codes are logged by number alone, since their glyphs would tell the reader
        // little.
        std::string shown = ch >= 32 ? std::string(" '") + static_cast<char>(ch) + "'" : std::string();
        LogKey("key " + Number(ch) + shown);
        switch (ch) {
            case 27:
                pc::SetTextAttr(0x07);
                pc::ClearScreen();
                pc::WriteLine("Front end demo ended.");
                pc::BiosSetCursorShape(0x06, 0x07);
                return;
            case 'g': Graphics(); break;
            case 'f': Fade(); break;
            case 't': Tones(); break;
            case 'c': Busy(); break;
            case 'x':
                pc::Exec("OUTSIDE.SH", "");
                // The outside program may have changed the screen, so all of it is drawn again,
                // key log included.
                DrawScreen();
                break;
            case 'e':
                pc::SetTextAttr(0x07);
                pc::GotoXY(1, 24);
                pc::RunError(201);
            default: break;
        }
    }
}

}  // namespace demo
