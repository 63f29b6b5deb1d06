#include "platform/frontends/terminal/terminal_caps.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Last: it defines a macro for every capability's long name.
#include <term.h>

namespace pc::frontends {

namespace {

// Delays ("$<5>", "$<2*/>") matter only to terminals on slow serial lines, which pad with the
// time; today's take the string at once.
std::string WithoutDelays(const char* s) {
    std::string out = s;
    for (size_t at = out.find("$<"); at != std::string::npos; at = out.find("$<", at)) {
        size_t end = out.find('>', at);
        if (end == std::string::npos ||
            out.find_first_not_of("0123456789.*/", at + 2) != end) {
            at += 2;
            continue;
        }
        out.erase(at, end + 1 - at);
    }
    return out;
}

// A string capability of the loaded entry, empty when it has none.
std::string StringCap(const char* name) {
    char* s = tigetstr(name);
    if (s == nullptr || s == reinterpret_cast<char*>(-1)) return {};
    return WithoutDelays(s);
}

// A capability with parameters, filled in; empty when the entry has none.
std::string Filled(const char* name, long a, long b = 0) {
    char* s = tigetstr(name);
    if (s == nullptr || s == reinterpret_cast<char*>(-1)) return {};
    const char* filled = tiparm(s, a, b);
    return filled ? WithoutDelays(filled) : std::string();
}

// The colours the writer sends are ANSI's (30-37 and 90-97, or xterm's 38;5;N): they are taken
// only where the entry's own colour strings are those. Such a terminal takes the bright 90-97
// too, also where the entry counts 8.
ColourDepth DepthOfEntry() {
    int colours = tigetnum("colors");
    std::string first = Filled("setaf", 1);
    bool ansi = (first == "\x1b[31m" || first == "\x1b[38;5;1m") && !StringCap("setab").empty();
    if (!ansi || colours < 8) return ColourDepth::Attributes;
    if (colours >= 256 && Filled("setaf", 196) == "\x1b[38;5;196m") return ColourDepth::Palette256;
    return ColourDepth::Basic16;
}

// Both strings of a pair, or neither.
void Pair(std::string& on, std::string& off, const char* onName, const char* offName) {
    on = StringCap(onName);
    off = StringCap(offName);
    if (on.empty() || off.empty()) on.clear(), off.clear();
}

void AppendAnsiMove(std::string& out, int row, int column) {
    char text[32];
    std::snprintf(text, sizeof text, "\x1b[%d;%dH", row + 1, column + 1);
    out += text;
}

// The family of a terminal type: the part of its name before the first '-'.
bool OfFamily(const char* term, const char* family) {
    size_t n = std::strlen(family);
    return std::strncmp(term, family, n) == 0 && (term[n] == '\0' || term[n] == '-' || term[n] == '.');
}

// The title: the entry's status line where it has one, else OSC 2 for the families that take
// it; the stack of titles where the family keeps one.
void TitleOf(const char* term, bool entryLoaded, TerminalCaps& caps) {
    if (entryLoaded && tigetflag("hs") > 0) {
        caps.titleStart = Filled("tsl", 0);
        caps.titleEnd = StringCap("fsl");
        if (caps.titleStart.empty() || caps.titleEnd.empty()) caps.titleStart.clear(), caps.titleEnd.clear();
        else caps.titlePop = StringCap("dsl");
    }
    const bool stack = OfFamily(term, "xterm") || OfFamily(term, "tmux");
    if (caps.titleStart.empty() && (stack || OfFamily(term, "screen") || OfFamily(term, "rxvt"))) {
        // Whole strings, not literals: GCC 12's Release build warns falsely (-Wrestrict) about
        // assigning a literal here.
        caps.titleStart = std::string("\x1b]2;");
        caps.titleEnd = std::string("\x07");
    }
    // xterm's own entry pushes the title as it enters the second screen and pops it as it leaves.
    const bool entryKeepsTitle = caps.enterScreen.find("\x1b[22;") != std::string::npos;
    if (stack && !caps.titleStart.empty() && !entryKeepsTitle) {
        caps.titlePush = "\x1b[22;0t";
        caps.titlePop = "\x1b[23;0t";
    }
}

TerminalCaps CapsOfEntry(bool direct) {
    TerminalCaps caps;
    std::string move = Filled("cup", 4, 9);
    caps.placesCursor = !move.empty();
    if (move != "\x1b[5;10H") caps.moveTemplate = StringCap("cup");
    caps.depth = DepthOfEntry();
    if (direct && caps.depth != ColourDepth::Attributes) caps.depth = ColourDepth::Direct;
    Pair(caps.enterScreen, caps.leaveScreen, "smcup", "rmcup");
    Pair(caps.hideCursor, caps.showCursor, "civis", "cnorm");
    caps.clear = StringCap("clear");
    caps.plain = StringCap("sgr0");
    caps.bold = caps.plain.empty() ? "" : StringCap("bold");
    caps.reverse = caps.plain.empty() ? "" : StringCap("rev");
    return caps;
}

}  // namespace

TerminalCaps AnsiCaps(ColourDepth depth) {
    TerminalCaps caps;
    caps.depth = depth;
    return caps;
}

TerminalCaps CapsFor(const char* term, const char* colorterm) {
    bool direct = colorterm && (std::strcmp(colorterm, "truecolor") == 0 || std::strcmp(colorterm, "24bit") == 0);
    TerminalCaps safe = AnsiCaps(direct ? ColourDepth::Direct : ColourDepth::Basic16);
    // The library reads TERM itself when given no name: an empty one is unknown here.
    if (!term || !*term) return safe;
    int error = 0;
    if (setupterm(term, -1, &error) != 0) {
        TitleOf(term, false, safe);
        return safe;
    }
    TerminalCaps caps = CapsOfEntry(direct);
    TitleOf(term, true, caps);
    del_curterm(set_curterm(nullptr));
    return caps;
}

TerminalCaps ThisTerminalsCaps() { return CapsFor(std::getenv("TERM"), std::getenv("COLORTERM")); }

void AppendMove(const TerminalCaps& caps, std::string& out, int row, int column) {
    if (caps.moveTemplate.empty()) {
        AppendAnsiMove(out, row, column);
        return;
    }
    const char* filled = tiparm(caps.moveTemplate.c_str(), row, column);
    if (filled) out += WithoutDelays(filled);
}

}  // namespace pc::frontends
