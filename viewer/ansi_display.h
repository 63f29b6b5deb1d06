// The text-art display: an ANSI escape interpreter over the console, and the paced showing
// of a text file with the closing key prompt.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace viewer {

// One instance for the whole run, never reset between files: a file that ends inside an
// escape sequence leaves it open for the next file shown.
struct AnsiInterpreter {
    uint8_t ansiState = 0;   // 0 text, 1 after ESC, 2 inside ESC [
    std::string ansiParams;  // digits and semicolons of the sequence, at most 255
    uint8_t savedColumn = 0;
    uint8_t savedRow = 0;
    // Colour changes met before, by their bytes after ESC [ (an m within the first 8), with
    // what each does to the attribute: the bits it keeps and those it sets. Shaded art uses a
    // few changes again and again, so most are found here and not read again.
    struct RememberedColour {
        uint64_t key = 0;  // never 0 once set: it holds the m
        uint8_t keep = 0xFF, set = 0;
    };
    std::array<RememberedColour, 4096> colours{};
};

AnsiInterpreter& Ansi();

void AnsiPutChar(uint8_t ch);
// The characters through the interpreter, then CR LF straight through the console.
void AnsiWriteLine(std::string_view text);
// fileName is a list entry ("ART     .ANS"). Returns after the closing prompt took a key that
// ends it, or after the "File not found" message when the file cannot be opened. A file whose
// SAUCE record asks for iCE colours is shown with the blink off until then.
void ShowTextArt(std::string_view fileName);

// What ShowTextArt writes when the file cannot be opened.
constexpr char kFileNotFound[] = "File not found, try again";
// ShowTextArt up to its prompt: the file shown at the display speed to its end and the line end
// after it; then whileShown runs in the prompt's place, with the piece still on the screen (its
// kept rows, its iCE colours). False, with the message on the screen, when the file cannot be
// opened.
bool DisplayTextArt(std::string_view fileName, const std::function<void()>& whileShown);

}  // namespace viewer
