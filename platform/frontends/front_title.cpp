/*
 * Builds a title by cleaning each part on its own and joining those that are not empty with a
 * dash. Host names are decoded as UTF-8 and SAUCE texts are converted from code page 437, so the
 * two must not be swapped. TitleWatch rebuilds the title only when the machine's change count
 * differs from the one it last saw.
 */
#include "platform/frontends/front_title.h"

#include "platform/machine/cp437.h"

namespace pc::frontends {

namespace {

const std::string kSeparator = " \u2014 ";  // an em dash between blanks

bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

void TrimBlanks(std::string& s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    size_t first = s.find_first_not_of(' ');
    s.erase(0, first == std::string::npos ? s.size() : first);
}

}  // namespace

std::string TitleTextOfHostName(std::string_view name) {
    std::string out;
    for (size_t at = 0; at < name.size();) {
        char32_t c = 0;
        // A length of 0 marks a byte that cannot be decoded; stepping over one byte keeps the loop
        // moving.
        size_t n = machine::DecodeUtf8(name, at, c);
        if (n == 0) {
            c = 0xFFFD;
            n = 1;
        }
        at += n;
        if (!IsControl(c)) machine::AppendUtf8(out, c);
    }
    return out;
}

std::string TitleTextOfCp437(std::string_view text) {
    std::string out;
    for (char ch : text) {
        auto b = static_cast<uint8_t>(ch);
        if (b < 0x20 || b == 0x7F) continue;  // the page's glyphs for these are control codes in the record
        machine::AppendUtf8(out, machine::Cp437ToUnicode(b));
    }
    TrimBlanks(out);
    return out;
}

std::string FrontTitle(std::string_view program, std::string_view pack, const machine::ShownFile& shown) {
    std::string out = TitleTextOfHostName(program);
    if (std::string p = TitleTextOfHostName(pack); !p.empty()) out += kSeparator + p;
    if (shown.hostName.empty()) return out;
    out += kSeparator + TitleTextOfHostName(shown.hostName);
    std::string title = TitleTextOfCp437(shown.title), author = TitleTextOfCp437(shown.author);
    if (!title.empty() && !author.empty()) out += kSeparator + title + " by " + author;
    else if (!title.empty()) out += kSeparator + title;
    else if (!author.empty()) out += kSeparator + ("by " + author);
    return out;
}

bool TitleWatch::Changed(machine::Machine& m, std::string& title) {
    uint64_t changes = m.shown.changes.load();
    if (changes == seen_) return false;
    // Stored before the title is read: a change that comes in between leaves the count different,
    // so the next call reports it.
    seen_ = changes;
    title = Now(m);
    return true;
}

std::string TitleWatch::Now(machine::Machine& m) const { return FrontTitle(program_, pack_, machine::ShownFileNow(m)); }

}  // namespace pc::frontends
