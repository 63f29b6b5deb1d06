// What the generator's screen tests share: a screen of cells, a decoder of crunched streams
// written from the format's rules alone (so it checks the cruncher rather than agrees with
// it), and a PNG of a screen for a person to look at.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/console.h"
#include "platform/frontends/headless/dumps.h"
#include "platform/machine/machine.h"
#include "platform/machine/screen_render.h"

namespace appgen_screens_test {

struct Screen {
    std::array<uint8_t, 4000> bytes{};

    static Screen Filled(uint8_t ch, uint8_t attr) {
        Screen s;
        for (size_t i = 0; i < s.bytes.size(); i += 2) s.bytes[i] = ch, s.bytes[i + 1] = attr;
        return s;
    }
    static Screen Cleared() { return Filled(' ', 0x07); }

    size_t At(int column, int row) const { return static_cast<size_t>(((row - 1) * 80 + (column - 1)) * 2); }
    uint8_t Ch(int column, int row) const { return bytes[At(column, row)]; }
    uint8_t Attr(int column, int row) const { return bytes[At(column, row) + 1]; }
    uint8_t Fg(int column, int row) const { return Attr(column, row) & 0x0F; }
    uint8_t Bg(int column, int row) const { return (Attr(column, row) >> 4) & 0x07; }
    std::string Text(int column, int row, int count) const {
        std::string s;
        for (int c = column; c < column + count; ++c) s += static_cast<char>(Ch(c, row));
        return s;
    }
    std::string Row(int row) const { return Text(1, row, 80); }
    // A blank on black shows nothing, whatever its foreground.
    bool Empty(int column, int row) const { return Ch(column, row) == ' ' && (Attr(column, row) & 0xF0) == 0; }
};

// Two cells look alike when they are the same, or both blanks on the same background.
inline bool LookAlike(const Screen& a, const Screen& b, int column, int row) {
    if (a.Ch(column, row) != b.Ch(column, row)) return false;
    if (a.Ch(column, row) == ' ') return (a.Attr(column, row) & 0xF0) == (b.Attr(column, row) & 0xF0);
    return a.Attr(column, row) == b.Attr(column, row);
}

// Decodes `length` bytes of a crunched stream into the screen from the cell (column, row).
// Attribute 0 at the start; a new line goes one row down to the starting column; a run whose
// operands lie past the length ends the decoding; cells past the screen's end are dropped.
inline void Decode(const uint8_t* stream, int length, int column, int row, Screen& screen) {
    size_t lineStart = screen.At(column, row), out = lineStart;
    uint8_t attr = 0;
    auto put = [&](uint8_t ch) {
        if (out + 1 < screen.bytes.size()) screen.bytes[out] = ch, screen.bytes[out + 1] = attr;
        out += 2;
    };
    for (int i = 0; i < length;) {
        uint8_t b = stream[i++];
        if (b >= 32) {
            put(b);
        } else if (b < 16) {
            attr = static_cast<uint8_t>((attr & 0xF0) | b);
        } else if (b < 24) {
            attr = static_cast<uint8_t>((attr & 0x8F) | ((b - 16) << 4));
        } else if (b == 24) {
            lineStart += 160;
            out = lineStart;
        } else if (b == 25) {
            if (i + 1 > length) return;
            int n = stream[i++];
            for (int k = 0; k <= n; ++k) put(' ');
        } else if (b == 26) {
            if (i + 2 > length) return;
            int n = stream[i++];
            uint8_t c = stream[i++];
            for (int k = 0; k <= n; ++k) put(c);
        } else if (b == 27) {
            attr ^= 0x80;
        }
    }
}

// The codes of a stream, walked as the decoder takes them: how many new lines, whether a code
// from 27 to 31 occurs, whether the stream ends inside a run's operands.
struct StreamShape {
    int newLines = 0;
    bool unusedCodes = false, cutRun = false;
};
inline StreamShape Shape(const uint8_t* stream, int length) {
    StreamShape s;
    for (int i = 0; i < length;) {
        uint8_t b = stream[i++];
        if (b == 24) ++s.newLines;
        else if (b >= 27 && b <= 31) s.unusedCodes = true;
        else if (b == 25 || b == 26) {
            i += b == 25 ? 1 : 2;
            if (i > length) s.cutRun = true;
        }
    }
    return s;
}

// Writes the screen as the window would show it, into DIR/NAME.png.
inline void WritePng(const Screen& screen, const std::string& dir, const std::string& name) {
    std::filesystem::create_directories(dir);
    pc::machine::ResetMachine({});
    pc::CopyToScreen(screen.bytes.data());
    pc::machine::Picture picture;
    pc::machine::RenderPicture(pc::machine::TheMachine(), picture, {.blinkVisible = true, .cursorVisible = false});
    std::string error;
    if (!pc::headless::WritePng(dir + "/" + name + ".png", picture, error)) ADD_FAILURE() << error;
}

}  // namespace appgen_screens_test
