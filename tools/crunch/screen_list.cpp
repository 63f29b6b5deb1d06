/*
 * Reads the text list of screens and, once they are crunched, writes the C++ source that holds
 * their streams. ReadScreenList sends each line that is neither blank nor a comment through
 * ReadEntry, which splits it into fields and checks them with the small parsers above it.
 * CrunchedScreensSource groups the screens by base name, refuses incomplete arrays, and only then
 * writes the byte arrays followed by the definitions that point to them. SplitName serves both
 * halves, so they agree on what a name is.
 */
#include "tools/crunch/screen_list.h"

#include <cctype>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>

namespace crunch {

namespace {

// Digits only, so a sign or a blank fails. Five digits reach 99999 at most, which cannot overflow
// the int; narrower limits are left to the caller.
bool Number(const std::string& text, int& value) {
    if (text.empty() || text.size() > 5) return false;
    value = 0;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

// "A<sep>B" with two numbers.
bool Pair(const std::string& text, char separator, int& a, int& b) {
    // Splits at the first separator; a second one ends up in the right half, where Number refuses
    // it, so "1,2,3" fails.
    size_t at = text.find(separator);
    return at != std::string::npos && Number(text.substr(0, at), a) && Number(text.substr(at + 1), b);
}

bool Identifier(const std::string& text) {
    if (text.empty() || std::isdigit(static_cast<unsigned char>(text[0]))) return false;
    for (char c : text) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    }
    return true;
}

// "kName" or "kName[3]": the base name and the index, -1 for a plain name.
bool SplitName(const std::string& name, std::string& base, int& index) {
    size_t open = name.find('[');
    if (open == std::string::npos) {
        base = name, index = -1;
        return Identifier(name);
    }
    base = name.substr(0, open);
    // The test for ']' must come before Number: it ensures that the name has at least open + 2
    // characters, so the length cannot wrap below zero. For "kIntroPages[0]" open is 11 and the
    // size 14, which leaves one character, "0". Empty brackets fail in Number.
    return Identifier(base) && name.back() == ']' &&
           Number(name.substr(open + 1, name.size() - open - 2), index);
}

// Success is judged by why staying empty, so the caller must pass it in empty. The tests form one
// chain, and the first that fails gives the reason.
bool ReadEntry(const std::string& line, ScreenEntry& e, std::string& why) {
    std::istringstream fields(line);
    std::string at, covers, mode, extra, base, length;
    fields >> e.name >> e.source >> length >> at >> covers >> mode;
    int index;
    // mode is the last field read, so it is empty when any of the six is missing; extra catches a
    // seventh.
    if (mode.empty() || (fields >> extra)) why = "six fields expected";
    else if (!SplitName(e.name, base, index)) why = "\"" + e.name + "\" is not a name";
    else if (!Number(length, e.length) || e.length < 1 || e.length > 32767) why = "bad byte count";
    else if (!Pair(at, ',', e.placement.column, e.placement.row) || e.placement.column < 1 ||
             e.placement.row < 1 || e.placement.column > 80 || e.placement.row > 25)
        why = "bad corner \"" + at + "\"";
    else {
        // "1-80,1-25" is cut at the comma into columns and rows. Only the form is checked here;
        // whether the area fits the corner and the screen is tested when the art is crunched.
        size_t comma = covers.find(',');
        Area& a = e.placement.covers;
        if (comma == std::string::npos || !Pair(covers.substr(0, comma), '-', a.left, a.right) ||
            !Pair(covers.substr(comma + 1), '-', a.top, a.bottom))
            why = "bad area \"" + covers + "\"";
        else if (mode == "cleared") e.placement.onClearedScreen = true;
        else if (mode == "over") e.placement.onClearedScreen = false;
        else why = "\"" + mode + "\" is neither cleared nor over";
    }
    return why.empty();
}

// The name of the byte array behind a screen: "kTitle" gives kTitleBytes, and "kIntroPages" with
// index 0 gives kIntroPages0Bytes.
std::string ByteName(const std::string& base, int index) {
    return base + (index >= 0 ? std::to_string(index) : "") + "Bytes";
}

}  // namespace

bool ReadScreenList(std::string_view text, std::vector<ScreenEntry>& entries, std::string& error) {
    entries.clear();
    std::set<std::string> names;
    std::istringstream in{std::string(text)};
    std::string line;
    // Skipped lines are counted too, so the number matches what an editor shows.
    for (int number = 1; std::getline(in, line); ++number) {
        // A carriage return counts as blank, so an empty line with a Windows line ending is
        // skipped as well.
        size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#') continue;
        ScreenEntry e;
        e.line = number;
        std::string why;
        if (!ReadEntry(line, e, why)) {
            error = "line " + std::to_string(number) + ": " + why;
            return false;
        }
        // The full name is compared, index included, so kIntroPages[0] and kIntroPages[1] may
        // stand side by side.
        if (!names.insert(e.name).second) {
            error = "line " + std::to_string(number) + ": " + e.name + " listed twice";
            return false;
        }
        entries.push_back(e);
    }
    return true;
}

// The text is built in a local string and handed over at the end, so source is untouched when this
// fails.
bool CrunchedScreensSource(const std::vector<CrunchedScreen>& screens, std::string& source, std::string& error) {
    // Base name -> the stream of each index (-1 for a plain name), in the list's order.
    std::map<std::string, std::map<int, const CrunchedScreen*>> byName;
    std::vector<std::string> order;
    for (const CrunchedScreen& s : screens) {
        std::string base;
        int index;
        if (!SplitName(s.entry.name, base, index)) {
            error = "\"" + s.entry.name + "\" is not a name";
            return false;
        }
        // The map sorts by name, so the order in which base names first appear is kept apart.
        if (!byName.count(base)) order.push_back(base);
        // Points into the caller's vector, which must not change while the map is in use; being
        // const here, it does not.
        byName[base][index] = &s;
    }
    for (const std::string& base : order) {
        const auto& elements = byName[base];
        bool plain = elements.count(-1) != 0;
        if (plain && elements.size() > 1) {
            error = base + " is listed both as one screen and as an array";
            return false;
        }
        // The keys are distinct, sorted and not negative, so the highest plus one equals the count
        // only when none is left out. Indexes 0, 1 and 3 give 4 against 3 and fail.
        if (!plain && elements.rbegin()->first + 1 != static_cast<int>(elements.size())) {
            error = base + " needs the elements 0 to " + std::to_string(elements.size() - 1);
            return false;
        }
    }

    std::string out;
    out += "// Made by the screen cruncher from the screen list and its ANSI sources; edit those, not\n";
    out += "// this file.\n";
    out += "#include \"appgen/screens/crunched_screens.h\"\n\nnamespace appgen::screens {\n\nnamespace {\n";
    char hex[8];
    for (const CrunchedScreen& s : screens) {
        const ScreenEntry& e = s.entry;
        std::string base;
        int index;
        // The result can be ignored, because the first loop has already split the same name
        // successfully.
        SplitName(e.name, base, index);
        out += "\n// " + e.source + ", drawn at (" + std::to_string(e.placement.column) + "," +
               std::to_string(e.placement.row) + ") " +
               (e.placement.onClearedScreen ? "on a cleared screen" : "over the screen") + ": " +
               std::to_string(s.artBytes) + " bytes of art, " +
               std::to_string(e.length - s.artBytes) + " of padding\n";
        out += "const uint8_t " + ByteName(base, index) + "[" + std::to_string(s.stream.size()) + "] = {";
        for (size_t i = 0; i < s.stream.size(); ++i) {
            out += i % 16 == 0 ? "\n    " : " ";
            std::snprintf(hex, sizeof hex, "0x%02X,", s.stream[i]);
            out += hex;
        }
        out += "\n};\n";
    }
    out += "\n}  // namespace\n\n";
    for (const std::string& base : order) {
        const auto& elements = byName[base];
        auto length = [](const CrunchedScreen* s) { return std::to_string(s->stream.size()); };
        if (elements.count(-1)) {
            out += "const Crunched " + base + " = {" + ByteName(base, -1) + ", " + length(elements.at(-1)) + "};\n";
            continue;
        }
        out += "const Crunched " + base + "[" + std::to_string(elements.size()) + "] = {\n";
        // The map yields the indexes in rising order, so the elements land in their places even
        // when the list names them out of order.
        for (const auto& [index, s] : elements)
            out += "    {" + ByteName(base, index) + ", " + length(s) + "},\n";
        out += "};\n";
    }
    out += "\n}  // namespace appgen::screens\n";
    source = out;
    return true;
}

}  // namespace crunch
