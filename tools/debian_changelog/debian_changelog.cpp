/*
 * Converts release notes in Markdown into a Debian changelog. Parse reads the notes line by line
 * into entries, each with a version, a date and its changes, and ParseHeading checks the section
 * headings. Convert then writes the entries in the order they were read: a head line, the changes
 * wrapped by Wrap, and a signature line dated by Rfc2822. Nothing is written until the whole text
 * has been parsed.
 */
#include "tools/debian_changelog/debian_changelog.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <sstream>
#include <vector>

namespace debchangelog {

namespace {

constexpr size_t kWidth = 78;

struct Change {
    int level = 1;  // 1: "  * ", 2: "    - " under a heading
    std::string text;
};

// One section of the notes. The date has passed ok() once Parse succeeds, and Rfc2822 relies on
// that when it looks up the month and the weekday.
struct Entry {
    std::string version;
    std::chrono::year_month_day date;
    std::vector<Change> changes;
};

// Strips spaces only, not tabs. Once a first character is found a last one must exist, so the
// second search cannot fail.
std::string Trimmed(std::string_view s) {
    size_t first = s.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    size_t last = s.find_last_not_of(' ');
    return std::string(s.substr(first, last - first + 1));
}

std::string WithoutBackquotes(std::string s) {
    std::erase(s, '`');
    return s;
}

// The number a field of digits only stands for, or -1.
int Number(std::string_view digits) {
    // A minus sign is refused like any other non-digit, which leaves -1 free to mean failure. The
    // callers pass four digits at most, so the value fits.
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return -1;
    int value = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return value;
}

// "## 1.0.0 (2026-12-23)": the version and a date that exists.
bool ParseHeading(std::string_view line, Entry& entry) {
    // The caller has already matched "## ", so these three characters are there.
    line.remove_prefix(3);
    size_t open = line.find(" (");
    if (open == std::string_view::npos || !line.ends_with(')')) return false;
    // In "1.0.0 (2026-12-23)" open is 5 and the size 18, so the date starts at 7 and is 18 - 5 - 3
    // = 10 long. The closing bracket lies after " (", so the length cannot go below zero.
    std::string_view version = line.substr(0, open), date = line.substr(open + 2, line.size() - open - 3);
    auto versionChar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '+' || c == '~'; };
    if (version.empty() || !std::isdigit(static_cast<unsigned char>(version[0])) ||
        !std::all_of(version.begin(), version.end(), versionChar))
        return false;
    if (date.size() != 10 || date[4] != '-' || date[7] != '-') return false;
    int year = Number(date.substr(0, 4)), month = Number(date.substr(5, 2)), day = Number(date.substr(8, 2));
    if (year < 0 || month < 0 || day < 0) return false;
    entry.version = version;
    entry.date = std::chrono::year_month_day{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                                             std::chrono::day{static_cast<unsigned>(day)}};
    // Refuses days the calendar does not have, such as 2026-02-30, and a month or day of 0.
    return entry.date.ok();
}

// Two flags carry the state between lines: underHeading gives later items level 2, and continuing
// says that a plain line belongs to the change before it. A new section resets both, and a blank
// line ends only the change.
bool Parse(std::string_view notes, std::vector<Entry>& entries, std::string& error) {
    std::istringstream in{std::string(notes)};
    bool underHeading = false, continuing = false;
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.starts_with("## ")) {
            // The entry is added before its heading is parsed, so a failure leaves a half-filled
            // one behind; Convert drops the list in that case.
            entries.emplace_back();
            if (!ParseHeading(line, entries.back())) {
                error = "line " + std::to_string(number) + ": not \"## VERSION (YYYY-MM-DD)\" with a real date: " + line;
                return false;
            }
            underHeading = continuing = false;
        } else if (entries.empty()) {
            continue;
        } else if (line.starts_with("### ")) {
            // The heading becomes a change of its own. continuing stays false, so plain text right
            // below it starts a new item and is not joined to the heading.
            entries.back().changes.push_back({1, Trimmed(line.substr(4)) + ":"});
            underHeading = true;
            continuing = false;
        } else if (Trimmed(line).empty()) {
            continuing = false;
        } else if (line.starts_with("- ") || !continuing) {
            std::string text = line.starts_with("- ") ? line.substr(2) : line;
            entries.back().changes.push_back({underHeading ? 2 : 1, Trimmed(text)});
            continuing = true;
        } else {
            // changes cannot be empty here: continuing is set only after a change was added and is
            // cleared with each new section.
            entries.back().changes.back().text += " " + Trimmed(line);
        }
    }
    if (entries.empty()) error = "no \"## VERSION (YYYY-MM-DD)\" section";
    return !entries.empty();
}

// The words of a change on lines of at most kWidth columns; a word longer than a line stands
// alone on its own.
void Wrap(const Change& change, std::string& out) {
    const std::string first = change.level == 1 ? "  * " : "    - ";
    // As many blanks as the bullet is wide, so wrapped lines stand under the text: four at level
    // 1, six at level 2.
    const std::string rest(first.size(), ' ');
    // Backquotes go before the words are measured, so they do not count towards the width. Reading
    // by words also turns any stretch of blanks into one.
    std::istringstream words(WithoutBackquotes(change.text));
    std::string line = first;
    bool lineEmpty = true;
    for (std::string word; words >> word;) {
        // The line's size includes the indent, and the 1 is the blank before the word. A line of
        // 70 takes a word of 7, making 78, but not one of 8. An empty line accepts a word of any
        // length, so the loop moves on.
        if (!lineEmpty && line.size() + 1 + word.size() > kWidth) {
            out += line + "\n";
            line = rest;
            lineEmpty = true;
        }
        if (!lineEmpty) line += ' ';
        line += word;
        lineEmpty = false;
    }
    out += line + "\n";
}

// "Wed, 23 Dec 2026 00:00:00 +0000"
std::string Rfc2822(const std::chrono::year_month_day& date) {
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // c_encoding counts from Sunday as 0, which is the order of kDays. The names come from these
    // tables and not from the locale, because the format wants English ones.
    std::chrono::weekday day{std::chrono::sys_days{date}};
    std::string dayOfMonth = std::to_string(static_cast<unsigned>(date.day()));
    if (dayOfMonth.size() < 2) dayOfMonth = "0" + dayOfMonth;
    return std::string(kDays[day.c_encoding()]) + ", " + dayOfMonth + " " +
           kMonths[static_cast<unsigned>(date.month()) - 1] + " " + std::to_string(static_cast<int>(date.year())) +
           " 00:00:00 +0000";
}

}  // namespace

bool Convert(std::string_view notes, std::string_view package, std::string_view maintainer, std::string& changelog,
             std::string& error) {
    std::vector<Entry> entries;
    if (!Parse(notes, entries, error)) return false;
    // Cleared only after parsing, so a parse error leaves the caller's text alone; a section
    // without changes fails later, when part of the text may already be there.
    changelog.clear();
    for (const Entry& entry : entries) {
        if (!changelog.empty()) changelog += "\n";
        changelog += std::string(package) + " (" + entry.version + ") unstable; urgency=medium\n\n";
        if (entry.changes.empty()) {
            error = "version " + entry.version + " tells no change";
            return false;
        }
        for (const Change& change : entry.changes) Wrap(change, changelog);
        // The Debian format wants one blank before the dashes' line and exactly two between the
        // maintainer and the date.
        changelog += "\n -- " + std::string(maintainer) + "  " + Rfc2822(entry.date) + "\n";
    }
    return true;
}

}  // namespace debchangelog
