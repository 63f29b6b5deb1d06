#include "platform/machine/dos_names.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <set>

#include "platform/dos.h"

namespace pc::machine {

namespace {

bool ValidDosChar(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return true;
    if (c >= '0' && c <= '9') return true;
    return std::string_view("!#$%&'()-@^_`{}~").find(static_cast<char>(c)) != std::string_view::npos;
}

std::string Upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// The name itself when, in capitals, it is a valid 8.3 name.
std::optional<std::string> Plain83(std::string_view name) {
    std::string up = Upper(name);
    size_t dot = up.find('.');
    std::string base = up.substr(0, dot);
    std::string ext = dot == std::string::npos ? "" : up.substr(dot + 1);
    if (base.empty() || base.size() > 8 || ext.size() > 3) return std::nullopt;
    if (dot != std::string::npos && ext.empty()) return std::nullopt;
    for (unsigned char c : base + ext)
        if (!ValidDosChar(c)) return std::nullopt;
    return up;
}

std::string Filtered(std::string_view s, size_t limit) {
    std::string out;
    for (char c : Upper(s)) {
        if (out.size() >= limit) break;
        if (ValidDosChar(static_cast<unsigned char>(c))) out += c;
    }
    return out;
}

}  // namespace

std::string CanonicalDosName(std::string_view name) {
    if (name.find_first_of("/\\:") != std::string_view::npos) return {};
    std::string up = Upper(name);
    size_t dot = up.rfind('.');
    std::string base = up.substr(0, dot);
    std::string ext = dot == std::string::npos ? "" : up.substr(dot + 1);
    while (!base.empty() && base.back() == ' ') base.pop_back();
    while (!ext.empty() && ext.back() == ' ') ext.pop_back();
    if (base.empty() || base == "." || base == "..") return {};
    return ext.empty() ? base : base + "." + ext;
}

std::vector<DosEntry> ListDirectory() {
    std::vector<DosEntry> entries;
    DIR* dir = opendir(".");
    if (!dir) return entries;
    std::vector<std::string> names;
    while (dirent* d = readdir(dir)) {
        std::string n = d->d_name;
        if (n == "." || n == "..") continue;
        names.push_back(n);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());

    std::set<std::string> taken;
    std::vector<size_t> needAlias;
    for (const std::string& host : names) {
        struct stat st {};
        if (stat(host.c_str(), &st) != 0) continue;
        bool isDir = S_ISDIR(st.st_mode);
        if (!isDir && !S_ISREG(st.st_mode)) continue;  // no devices, pipes or sockets
        DosEntry e;
        e.hostName = host;
        std::string_view visible = host;
        if (host[0] == '.') {
            e.attributes |= attr::kHidden;
            visible.remove_prefix(visible.find_first_not_of('.') == std::string_view::npos
                                      ? visible.size()
                                      : visible.find_first_not_of('.'));
        }
        if (isDir) e.attributes |= attr::kDirectory;
        else e.attributes |= attr::kArchive;
        if (access(host.c_str(), W_OK) != 0) e.attributes |= attr::kReadOnly;
        e.size = static_cast<uint32_t>(std::min<long long>(st.st_size, 0xFFFFFFFFLL));
        if (auto plain = Plain83(visible); plain && !taken.count(*plain)) {
            e.dosName = *plain;
            taken.insert(*plain);
        } else {
            e.dosName = std::string(visible);  // the long form, until an alias is chosen
            needAlias.push_back(entries.size());
        }
        entries.push_back(std::move(e));
    }
    for (size_t index : needAlias) {
        DosEntry& e = entries[index];
        std::string longName = e.dosName;
        size_t dot = longName.rfind('.');
        std::string base = Filtered(longName.substr(0, dot == 0 ? std::string::npos : dot), 6);
        std::string ext = dot == std::string::npos || dot == 0 ? "" : Filtered(longName.substr(dot + 1), 3);
        if (base.empty()) base = "_";
        for (int n = 1;; ++n) {
            std::string tail = "~" + std::to_string(n);
            std::string candidate = base.substr(0, 8 - tail.size()) + tail;
            if (!ext.empty()) candidate += "." + ext;
            if (taken.insert(candidate).second) {
                e.dosName = candidate;
                break;
            }
        }
    }
    return entries;
}

std::optional<DosEntry> FindEntry(std::string_view dosName) {
    std::string wanted = CanonicalDosName(dosName);
    if (wanted.empty()) return std::nullopt;
    // A file already named in capitals owns its DOS name (capitals sort before every other
    // spelling), unless a hidden twin with a leading dot comes first: then the whole
    // directory decides. This keeps opening a file cheap in a directory of thousands.
    struct stat st {};
    if (Plain83(wanted) == wanted && stat(wanted.c_str(), &st) == 0 &&
        (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) && access(("." + wanted).c_str(), F_OK) != 0) {
        DosEntry e;
        e.dosName = e.hostName = wanted;
        e.attributes = S_ISDIR(st.st_mode) ? attr::kDirectory : attr::kArchive;
        if (access(wanted.c_str(), W_OK) != 0) e.attributes |= attr::kReadOnly;
        e.size = static_cast<uint32_t>(std::min<long long>(st.st_size, 0xFFFFFFFFLL));
        return e;
    }
    for (DosEntry& e : ListDirectory())
        if (e.dosName == wanted) return e;
    return std::nullopt;
}

bool MatchesPattern(std::string_view dosName, std::string_view pattern) {
    // Both become the 11 characters of a file control block: name padded to 8, extension to 3;
    // a star fills the rest of its part with question marks.
    auto fcb = [](std::string_view s, bool isPattern) {
        std::string out(11, ' ');
        size_t dot = s.rfind('.');
        std::string_view base = s.substr(0, dot);
        std::string_view ext = dot == std::string_view::npos ? std::string_view{} : s.substr(dot + 1);
        auto fill = [&](std::string_view part, size_t at, size_t width) {
            for (size_t i = 0; i < width && i < part.size(); ++i) {
                char c = part[i];
                if (isPattern && c == '*') {
                    for (size_t j = i; j < width; ++j) out[at + j] = '?';
                    return;
                }
                out[at + i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
            }
        };
        fill(base, 0, 8);
        fill(ext, 8, 3);
        return out;
    };
    std::string name = fcb(dosName, false), pat = fcb(pattern, true);
    for (size_t i = 0; i < 11; ++i)
        if (pat[i] != '?' && pat[i] != name[i]) return false;
    return true;
}

}  // namespace pc::machine
