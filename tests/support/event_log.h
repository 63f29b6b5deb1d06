// The machine's event log as the tests read it: each line "<ms> <kind>[ <details>]", taken
// apart once here for the machine fixture and the harness scenarios alike.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace test_support {

struct LogLine {
    std::string_view time;     // the ms as written
    std::string_view event;    // all after the time: the kind and its details
    std::string_view kind;     // one word
    std::string_view details;  // what follows the kind, or nothing
};

inline LogLine ParseLogLine(std::string_view line) {
    LogLine parsed;
    size_t space = line.find(' ');
    parsed.time = line.substr(0, space);
    if (space == std::string_view::npos) return parsed;
    parsed.event = line.substr(space + 1);
    space = parsed.event.find(' ');
    parsed.kind = parsed.event.substr(0, space);
    if (space != std::string_view::npos) parsed.details = parsed.event.substr(space + 1);
    return parsed;
}

// The time of a log line, in ms.
inline long TimeOf(std::string_view line) { return std::stol(std::string(ParseLogLine(line).time)); }

// The log lines without their times.
inline std::vector<std::string> Details(const std::vector<std::string>& lines) {
    std::vector<std::string> found;
    for (const std::string& line : lines) found.emplace_back(ParseLogLine(line).event);
    return found;
}

// The log lines of a kind, without their times and their kind; each with its time in front
// ("<ms> <details>") when timed.
inline std::vector<std::string> EventsOfKind(const std::vector<std::string>& lines, std::string_view kind,
                                             bool timed = false) {
    std::vector<std::string> found;
    for (const std::string& line : lines) {
        LogLine parsed = ParseLogLine(line);
        if (parsed.kind != kind) continue;
        std::string details(parsed.details);
        found.push_back(timed ? std::string(parsed.time).append(" ").append(details) : details);
    }
    return found;
}

// The times of the log lines of a kind, of those whose details are these when given.
inline std::vector<long> TimesOfKind(const std::vector<std::string>& lines, std::string_view kind,
                                     const std::string* details = nullptr) {
    std::vector<long> times;
    for (const std::string& line : lines) {
        LogLine parsed = ParseLogLine(line);
        if (parsed.kind == kind && (details == nullptr || parsed.details == *details)) times.push_back(TimeOf(line));
    }
    return times;
}

}  // namespace test_support
