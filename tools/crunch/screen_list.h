// The list of the generator's crunched screens: for each, its name in the program, its
// source, its byte count and where it is drawn.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "tools/crunch/crunch.h"

namespace crunch {

struct ScreenEntry {
    std::string name;    // a C++ name, "kTitle", or an array element, "kIntroPages[0]"
    std::string source;  // the ANSI source, relative to the list's folder
    int length = 0;      // the stream's exact byte count
    Placement placement;
    int line = 0;        // where the entry stands in the list
};

// One entry per line, fields apart by blanks:
//   NAME SOURCE BYTES COLUMN,ROW LEFT-RIGHT,TOP-BOTTOM cleared|over
// "cleared": drawn on a freshly cleared screen; "over": drawn over what the screen shows.
// Blank lines and lines starting with # are skipped. Fails, saying which line, on anything else.
bool ReadScreenList(std::string_view text, std::vector<ScreenEntry>& entries, std::string& error);

struct CrunchedScreen {
    ScreenEntry entry;
    std::vector<uint8_t> stream;  // entry.length bytes
    int artBytes = 0;             // the bytes before the padding
};

// The C++ source that defines every listed screen as an appgen::screens::Crunched. Fails
// when an array's elements are not exactly 0 to n - 1.
bool CrunchedScreensSource(const std::vector<CrunchedScreen>& screens, std::string& source, std::string& error);

}  // namespace crunch
