// Host names nobody chose for DOS, in a directory of their own, seen through the DOS file
// services. The input is records separated by '/', the one byte a host name cannot hold:
//   host names, each made in the directory before anything else ('+' in front makes a
//   directory; a name is cut at the host's 255 bytes and at a NUL), up to an empty record;
//   then one operation a record, its letter first:
//     wN eN   create (and write) or delete the N-th listed name
//     cTEXT   create TEXT and write to it      dTEXT   delete TEXT      rTEXT   open TEXT
//     xNAME   another program makes the host file NAME          XNAME   ... removes it
// After the names are made and after every operation the listing must hold: every name a
// valid 8.3 name in capitals, none twice, each file's name opening that file and no other,
// each directory refused as a file, and every file and directory of the host listed once.
// Each operation must do what its answer says to the file the name opens, and nothing else.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/dos.h"
#include "platform/machine/machine.h"

namespace {

using fuzz::PrivateDirectory;

constexpr size_t kHostNameMax = 255;
constexpr size_t kMaxNames = 64, kMaxOperations = 16;

// Every file the fuzzer makes holds a text no other file holds, so that what a DOS name
// opens tells which host file it is.
uint64_t serial = 0;
std::string NextTag() { return "#" + std::to_string(++serial); }

struct HostEntry {
    bool directory = false;
    std::string contents;
    bool operator==(const HostEntry&) const = default;
};
using Host = std::map<std::string, HostEntry>;  // what the directory holds, read directly

FUZZ_UNCOVERED Host ReadHost() {
    Host host;
    DIR* dir = opendir(".");
    if (!dir) fuzz::Fail("cannot read the directory");
    while (dirent* d = readdir(dir)) {
        std::string name = d->d_name;
        if (name == "." || name == "..") continue;
        struct stat st {};
        if (lstat(name.c_str(), &st) != 0) fuzz::Fail("a name vanished");
        HostEntry entry;
        entry.directory = S_ISDIR(st.st_mode);
        if (!entry.directory) {
            FILE* f = std::fopen(name.c_str(), "rb");
            if (!f) fuzz::Fail("cannot read a host file");
            char buffer[256];
            for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) entry.contents.append(buffer, n);
            std::fclose(f);
        }
        host.emplace(std::move(name), std::move(entry));
    }
    closedir(dir);
    return host;
}

// The host file whose contents these are.
FUZZ_UNCOVERED std::optional<std::string> HostOf(const Host& host, const std::string& contents) {
    for (const auto& [name, entry] : host)
        if (!entry.directory && entry.contents == contents) return name;
    return std::nullopt;
}

FUZZ_UNCOVERED bool ValidDosName(std::string_view name) {
    auto valid = [](char c) {
        // The page's upper half too: a host name with accents shows as DOS shows it.
        return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || static_cast<unsigned char>(c) >= 0x80 ||
               std::string_view("!#$%&'()-@^_`{}~").find(c) != std::string_view::npos;
    };
    size_t dot = name.find('.');
    std::string_view base = name.substr(0, dot);
    std::string_view ext = dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
    if (base.empty() || base.size() > 8 || ext.size() > 3 || (dot != std::string_view::npos && ext.empty()))
        return false;
    for (char c : base)
        if (!valid(c)) return false;
    for (char c : ext)
        if (!valid(c)) return false;
    return true;
}

// What a DOS name opens: the file's contents, or the DOS error of the open.
struct Opened {
    int error = 0;
    std::string contents;
};

FUZZ_UNCOVERED Opened Open(std::string_view name) {
    Opened result;
    pc::BlockFile f;
    result.error = pc::TryReset(f, name);
    if (result.error) return result;
    uint8_t buffer[256];
    size_t got = 0;
    do {
        if (pc::TryBlockRead(f, buffer, sizeof buffer, got) != 0) fuzz::Fail("a block read failed");
        result.contents.append(reinterpret_cast<const char*>(buffer), got);
    } while (got == sizeof buffer);
    if (pc::TryClose(f) != 0) fuzz::Fail("a close after reading failed");
    return result;
}

struct Listed {
    std::string name;
    bool directory = false;
};

// Lists the directory and checks the listing against the host; gives the listing.
FUZZ_UNCOVERED std::vector<Listed> CheckListing(const Host& host) {
    std::vector<Listed> listed;
    std::set<std::string> names, claimed;
    size_t directories = 0;
    pc::SearchRec rec;
    int r = pc::FindFirst("*.*", pc::attr::kAnyFile, rec);
    for (; r == 0; r = pc::FindNext(rec)) {
        if (!ValidDosName(rec.name)) fuzz::Fail("a listed name is no 8.3 name: " + rec.name);
        if (!names.insert(rec.name).second) fuzz::Fail("a name is listed twice: " + rec.name);
        bool directory = rec.attributes & pc::attr::kDirectory;
        listed.push_back({rec.name, directory});
        Opened opened = Open(rec.name);
        if (directory) {
            ++directories;
            if (opened.error != pc::dos_error::kAccessDenied)
                fuzz::Fail("a directory is not refused as a file: " + rec.name);
            continue;
        }
        if (opened.error) fuzz::Fail("a listed file does not open: " + rec.name);
        auto file = HostOf(host, opened.contents);
        if (!file) fuzz::Fail("a listed name opens no file of the directory: " + rec.name);
        if (!claimed.insert(*file).second) fuzz::Fail("two listed names open one file: " + rec.name);
        if (rec.size != opened.contents.size()) fuzz::Fail("a listed size is wrong: " + rec.name);
        if (bool((rec.attributes & pc::attr::kHidden) != 0) != ((*file)[0] == '.'))
            fuzz::Fail("hidden is not a leading dot: " + rec.name);
    }
    if (r != pc::dos_error::kNoMoreFiles) fuzz::Fail("the search ended with an error");
    size_t hostDirectories = 0;
    for (const auto& [name, entry] : host) hostDirectories += entry.directory;
    if (claimed.size() != host.size() - hostDirectories) fuzz::Fail("a file of the directory is not listed");
    if (directories != hostDirectories) fuzz::Fail("a directory is not listed");
    return listed;
}

// Creates a name through DOS and writes a fresh tag into it; gives the DOS error.
int CreateAndWrite(std::string_view name, std::string& tag) {
    pc::TextFile f;
    int error = pc::TryRewrite(f, name);
    if (error) return error;
    tag = NextTag();
    pc::WriteText(f, tag);
    if (pc::TryClose(f) != 0) fuzz::Fail("a close after writing failed");
    return 0;
}

FUZZ_UNCOVERED void CheckCreate(std::string_view name) {
    const Host before = ReadHost();
    const Opened was = Open(name);
    std::string tag;
    int error = CreateAndWrite(name, tag);
    const Host after = ReadHost();
    if (error) {
        if (after != before) fuzz::Fail("a refused create changed the directory");
        if (was.error == 0) fuzz::Fail("a file that opens cannot be created anew");
        return;
    }
    if (Open(name).contents != tag) fuzz::Fail("a created name does not open what was written");
    auto file = HostOf(after, tag);
    if (!file) fuzz::Fail("a created file is nowhere in the directory");
    Host expected = before;
    if (was.error == 0) {
        // The name opened a file: that file is the one written, and no other appears.
        auto old = HostOf(before, was.contents);
        if (!old || *old != *file) fuzz::Fail("a create did not write the file its name opens");
    } else if (before.count(*file)) {
        fuzz::Fail("a create wrote over a file its name does not open");
    }
    expected[*file] = HostEntry{false, tag};
    if (after != expected) fuzz::Fail("a create changed another file");
}

FUZZ_UNCOVERED void CheckErase(std::string_view name) {
    const Host before = ReadHost();
    const Opened was = Open(name);
    int error = pc::TryErase(name);
    const Host after = ReadHost();
    if (error) {
        if (after != before) fuzz::Fail("a refused delete changed the directory");
        if (was.error == 0) fuzz::Fail("a file that opens cannot be deleted");
        return;
    }
    if (was.error) fuzz::Fail("a delete took a file its name does not open");
    Host expected = before;
    expected.erase(*HostOf(before, was.contents));
    if (after != expected) fuzz::Fail("a delete took some other file");
}

FUZZ_UNCOVERED void CheckOpen(std::string_view name, const std::vector<Listed>& listed) {
    Opened opened = Open(name);
    for (const Listed& l : listed) {
        if (l.name != name) continue;
        if (l.directory ? opened.error != pc::dos_error::kAccessDenied : opened.error != 0)
            fuzz::Fail("a listed name does not open as listed");
    }
    if (opened.error == 0 && !HostOf(ReadHost(), opened.contents))
        fuzz::Fail("an open gave a file that is not in the directory");
}

void MakeHostFile(const std::string& name) {
    std::string tag = NextTag();
    PrivateDirectory::WriteFile(name.c_str(), reinterpret_cast<const uint8_t*>(tag.data()), tag.size());
}

// A record as a host name: cut at a NUL and at the host's limit; "." and ".." are no names.
std::optional<std::string> HostName(std::string_view record) {
    record = record.substr(0, record.find('\0'));
    record = record.substr(0, kHostNameMax);
    if (record.empty() || record == "." || record == "..") return std::nullopt;
    return std::string(record);
}

size_t IndexOf(std::string_view digits, size_t count) {
    size_t n = 0;
    for (char c : digits)
        if (c >= '0' && c <= '9') n = (n * 10 + static_cast<size_t>(c - '0')) % 1'000'000;
    return n % count;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    PrivateDirectory::Start(argc, argv, "directory_fuzz");
    pc::machine::ResetMachine(pc::machine::MachineConfig{});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string_view> records;
    std::string_view input(reinterpret_cast<const char*>(data), size);
    for (size_t start = 0; start <= input.size();) {
        size_t end = std::min(input.find('/', start), input.size());
        records.push_back(input.substr(start, end - start));
        start = end + 1;
    }

    PrivateDirectory::Enter();
    PrivateDirectory::Empty();
    pc::machine::ResetMachine(pc::machine::MachineConfig{});
    size_t at = 0, names = 0;
    for (; at < records.size() && !records[at].empty(); ++at) {
        if (names == kMaxNames) continue;
        bool directory = records[at][0] == '+';
        auto name = HostName(directory ? records[at].substr(1) : records[at]);
        if (!name) continue;
        ++names;
        if (directory) mkdir(name->c_str(), 0755);
        else if (access(name->c_str(), F_OK) != 0) MakeHostFile(*name);
    }
    std::vector<Listed> listed = CheckListing(ReadHost());

    size_t operations = 0;
    for (++at; at < records.size() && operations < kMaxOperations; ++at) {
        std::string_view record = records[at];
        if (record.empty()) continue;
        ++operations;
        std::string argument(record.substr(1));
        switch (record[0]) {
            case 'w':
                if (!listed.empty()) CheckCreate(listed[IndexOf(argument, listed.size())].name);
                break;
            case 'e':
                if (!listed.empty()) CheckErase(listed[IndexOf(argument, listed.size())].name);
                break;
            case 'c': CheckCreate(argument); break;
            case 'd': CheckErase(argument); break;
            case 'r': CheckOpen(argument, listed); break;
            case 'x':
                if (auto name = HostName(argument); name && access(name->c_str(), F_OK) != 0) MakeHostFile(*name);
                break;
            case 'X':
                if (auto name = HostName(argument)) {
                    struct stat st {};
                    if (lstat(name->c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) unlink(name->c_str());
                }
                break;
            default: break;
        }
        listed = CheckListing(ReadHost());
    }
    PrivateDirectory::Leave();
    return 0;
}
