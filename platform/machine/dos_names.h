// The current directory as DOS sees it: 8.3 names in capitals, aliases for the rest.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace pc::machine {

struct DosEntry {
    std::string dosName;   // "ART.ANS", "LONGNA~1.ANS"
    std::string hostName;  // the name in the directory
    uint8_t attributes = 0;
    uint32_t size = 0;
};

// A name of the directory and the DOS name it has.
struct DosName {
    std::string dosName;
    std::string hostName;
};

// When the directory was seen: which directory, and the times of its last change.
struct DirectoryStamp {
    uint64_t device = 0, inode = 0;
    int64_t modifiedNs = 0, changedNs = 0;
    bool operator==(const DirectoryStamp&) const = default;
};

// Every file and sub-directory of the current directory in name order, with their DOS
// names. A view is built once for each state of the directory and shared by every search and
// open until the directory changes, so aliases stay the same between them.
struct DirectoryView {
    std::vector<DosName> names;
    std::unordered_map<std::string, size_t> byDosName;  // index into names

    // What the view was built from, to tell whether it still holds.
    DirectoryStamp stamp;
    uint64_t fingerprint = 0;   // of every name in the directory and its type
    bool settled = false;       // read long enough after the last change that a further
                                // change must show in the stamp
};

// The view of the machine's disk: of its pack, else of the current directory.
std::shared_ptr<const DirectoryView> CurrentDirectoryView();

// The view of the host's current directory as it is now: the last one when nothing changed
// since, a fresh one otherwise. Empty when the directory cannot be read.
std::shared_ptr<const DirectoryView> HostDirectoryView();

// The view of these names (files and sub-directories, in name order): the DOS names they
// get, aliases numbered. Adds the short names it tried to aliasProbes.
std::shared_ptr<DirectoryView> BuildViewOfNames(std::vector<std::string> hosts, uint64_t& aliasProbes);

// Our own creates and deletes call this: the next look at the directory builds a new view.
void DirectoryChanged();

// The entry of a name as the file is now (attributes and size); none when the name is gone
// or is no longer a file or a directory.
std::optional<DosEntry> Describe(const DosName& name);

// The DOS form of a name a program gives: capitals, and the blanks that pad the name part
// and the extension dropped ("ART     .ANS" is ART.ANS). Empty when it is no plain name.
std::string CanonicalDosName(std::string_view name);

// Whether a name is, as it stands, an 8.3 name in capitals of the characters DOS allows.
bool IsDosName(std::string_view name);

// The extension a host name shows under DOS, in capitals: its own when the name is 8.3, else
// its alias's (the first three characters of its extension that DOS allows: setup.exec
// shows as SETUP~1.EXE). Dots and blanks at the end do not count: art.exe. shows as ART.EXE.
std::string DosExtension(std::string_view hostName);

// The host's spelling of a DOS name: its code page 437 characters in UTF-8, as host names are.
std::string HostSpelling(std::string_view dosName);

// The directory entry a DOS name opens, if any.
std::optional<DosEntry> FindEntry(std::string_view dosName);

// FCB-style match of an 8.3 name against a pattern with * and ?.
bool MatchesPattern(std::string_view dosName, std::string_view pattern);

// The work behind the views since the program started, for tests and benchmarks.
struct DirectoryViewStats {
    uint64_t builds = 0;       // views built: directory read and aliases numbered
    uint64_t reads = 0;        // passes over the directory's names, builds included
    uint64_t aliasProbes = 0;  // short names tried while numbering aliases
};
DirectoryViewStats ViewStats();

// For tests: the last view takes the directory's present stamp as its own and counts as read
// within the stamp's tick, as happens when a change falls in the same tick as the one before.
void RestampViewForTest();

}  // namespace pc::machine
