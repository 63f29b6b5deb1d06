// The current directory as DOS sees it: 8.3 names in capitals, aliases for the rest.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pc::machine {

struct DosEntry {
    std::string dosName;   // "ART.ANS", "LONGNA~1.ANS"
    std::string hostName;  // the name in the directory
    uint8_t attributes = 0;
    uint32_t size = 0;
};

// Every file and sub-directory of the current directory, in name order.
std::vector<DosEntry> ListDirectory();

// The DOS form of a name a program gives: capitals, and the blanks that pad the name part
// and the extension dropped ("ART     .ANS" is ART.ANS). Empty when it is no plain name.
std::string CanonicalDosName(std::string_view name);

// The directory entry a DOS name opens, if any.
std::optional<DosEntry> FindEntry(std::string_view dosName);

// FCB-style match of an 8.3 name against a pattern with * and ?.
bool MatchesPattern(std::string_view dosName, std::string_view pattern);

}  // namespace pc::machine
