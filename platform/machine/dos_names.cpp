#include "platform/machine/dos_names.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <unordered_set>

#include "platform/dos.h"
#include "platform/machine/cp437.h"
#include "platform/machine/machine.h"
#include "platform/machine/pack_disk.h"

namespace pc::machine {

namespace {

// DOS takes the letters, digits and these marks, and every character of the page's upper half.
bool ValidDosChar(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return true;
    if (c >= '0' && c <= '9') return true;
    if (c >= 0x80) return true;
    return std::string_view("!#$%&'()-@^_`{}~").find(static_cast<char>(c)) != std::string_view::npos;
}

// Capitals as DOS makes them in code page 437: the ASCII letters, and the accented small
// letters whose capitals the page holds (ä to Ä, é to É, ...).
char UpperChar(char ch) {
    auto c = static_cast<unsigned char>(ch);
    if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
    switch (c) {
        case 0x81: return static_cast<char>(0x9A);  // ü
        case 0x82: return static_cast<char>(0x90);  // é
        case 0x84: return static_cast<char>(0x8E);  // ä
        case 0x86: return static_cast<char>(0x8F);  // å
        case 0x87: return static_cast<char>(0x80);  // ç
        case 0x91: return static_cast<char>(0x92);  // æ
        case 0x94: return static_cast<char>(0x99);  // ö
        case 0xA4: return static_cast<char>(0xA5);  // ñ
        default: return ch;
    }
}

std::string Upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = UpperChar(c);
    return out;
}

// The name itself when, in capitals, it is a valid 8.3 name; `name` in code page 437.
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

// The part of a host name DOS shows: the leading dots that hide it go, and so do the dots and
// blanks at its end, which DOS (and the systems after it) drop from every name, so that
// "pic.zen." is PIC.ZEN and "art.exe. " a program.
std::string_view VisiblePart(std::string_view host) {
    host.remove_prefix(std::min(host.find_first_not_of('.'), host.size()));
    size_t last = host.find_last_not_of(". ");
    host.remove_suffix(last == std::string_view::npos ? host.size() : host.size() - last - 1);
    return host;
}

bool IsAscii(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// A host name (UTF-8) in code page 437. A character the page lacks, a control character and a
// byte of broken UTF-8 become '?', which no DOS name holds.
std::string ToCp437(std::string_view host) {
    if (IsAscii(host)) return std::string(host);
    std::string out;
    out.reserve(host.size());
    for (size_t i = 0; i < host.size();) {
        auto c = static_cast<unsigned char>(host[i]);
        size_t more = c < 0x80 ? 0 : c >= 0xC2 && c <= 0xDF ? 1 : c >= 0xE0 && c <= 0xEF ? 2 : c >= 0xF0 && c <= 0xF4 ? 3 : 4;
        char32_t code = more == 0 ? c : more == 1 ? c & 0x1F : more == 2 ? c & 0x0F : c & 0x07;
        bool good = more < 4 && host.size() - i > more;
        for (size_t k = 1; good && k <= more; ++k) {
            auto next = static_cast<unsigned char>(host[i + k]);
            good = (next & 0xC0) == 0x80;
            code = code << 6 | (next & 0x3F);
        }
        i += good ? more + 1 : 1;
        int page = good && code >= 0x20 ? UnicodeToCp437(code) : -1;
        out += page >= 0x20 && page != 0x7F ? static_cast<char>(page) : '?';
    }
    return out;
}

std::string Filtered(std::string_view s, size_t limit) {
    std::string out;
    for (char c : Upper(s)) {
        if (out.size() >= limit) break;
        if (ValidDosChar(static_cast<unsigned char>(c))) out += c;
    }
    return out;
}

// What an alias of a host name is made of: the first six characters DOS allows of its name
// ('_' when none is left) and the first three of its extension.
std::pair<std::string, std::string> AliasParts(std::string_view host) {
    std::string page = ToCp437(VisiblePart(host));
    std::string_view longName = page;
    size_t dot = longName.rfind('.');
    std::string base = Filtered(longName.substr(0, dot == 0 ? std::string_view::npos : dot), 6);
    std::string ext = dot == std::string_view::npos || dot == 0 ? "" : Filtered(longName.substr(dot + 1), 3);
    if (base.empty()) base.push_back('_');
    return {std::move(base), std::move(ext)};
}

}  // namespace

bool IsDosName(std::string_view name) { return Plain83(name) == name; }

std::string DosExtension(std::string_view hostName) {
    if (auto plain = Plain83(ToCp437(VisiblePart(hostName)))) {
        size_t dot = plain->find('.');
        return dot == std::string::npos ? "" : plain->substr(dot + 1);
    }
    return AliasParts(hostName).second;
}

std::string HostSpelling(std::string_view dosName) {
    if (IsAscii(dosName)) return std::string(dosName);
    std::string out;
    for (unsigned char c : dosName) AppendUtf8(out, Cp437ToUnicode(c));
    return out;
}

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

namespace {

// Whether a directory entry is a file or a directory, without a stat when the entry says so.
bool IsFileOrDirectory(const dirent& d) {
    if (d.d_type == DT_REG || d.d_type == DT_DIR) return true;
    if (d.d_type != DT_LNK && d.d_type != DT_UNKNOWN) return false;
    struct stat st {};
    return stat(d.d_name, &st) == 0 && (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode));
}

uint64_t Mix(uint64_t x) {
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

// A name and its type as one number; the fingerprint of a directory is their sum, so it does
// not depend on the order the directory gives its names in.
uint64_t NameHash(std::string_view name, unsigned char type) {
    return Mix(std::hash<std::string_view>{}(name) ^ (static_cast<uint64_t>(type) << 56));
}

bool ReadStamp(DirectoryStamp& stamp) {
    struct stat st {};
    if (stat(".", &st) != 0) return false;
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    stamp.modifiedNs = st.st_mtim.tv_sec * 1'000'000'000LL + st.st_mtim.tv_nsec;
    stamp.changedNs = st.st_ctim.tv_sec * 1'000'000'000LL + st.st_ctim.tv_nsec;
    return true;
}

// File systems stamp a change with a coarse clock, so a second change within the same tick
// leaves the stamp as it was. Linux ticks every few milliseconds; stamps without a fraction of
// a second come from file systems that keep whole seconds (two for FAT's times). A view read
// this long after the stamp cannot miss a change that way.
constexpr int64_t kFineTickBoundNs = 100'000'000LL;
constexpr int64_t kCoarseTickBoundNs = 3'000'000'000LL;

bool SettledAt(const DirectoryStamp& stamp, int64_t readStartNs) {
    constexpr int64_t kSecondNs = 1'000'000'000LL;
    bool coarse = stamp.modifiedNs % kSecondNs == 0 || stamp.changedNs % kSecondNs == 0;
    int64_t bound = coarse ? kCoarseTickBoundNs : kFineTickBoundNs;
    return readStartNs - std::max(stamp.modifiedNs, stamp.changedNs) >= bound;
}

using ViewCache = DosFiles::ViewCache;

ViewCache& Cache() { return TheMachine().files.viewCache; }

// Hands out the aliases of a directory in one pass. An alias is up to six letters of the name,
// "~" and a number, and the extension's first three: LONGNA~1.EXT, and as the number grows the
// name part gives up a letter for each digit to stay within eight (LONGN~10.EXT). Every alias
// takes the lowest number no other name holds. Names with the same letters before the tilde
// and the same extension draw on the same numbers, so each such family keeps the lowest
// number that may still be free, and numbering never starts again from 1.
class AliasNumbers {
public:
    AliasNumbers(std::unordered_set<std::string>& taken, uint64_t& probes) : taken_(taken), probes_(probes) {}

    std::optional<std::string> Next(const std::string& base, const std::string& ext) {
        uint32_t first = 1;  // of the numbers with this many digits
        for (size_t digits = 1; digits <= 7; ++digits, first *= 10) {
            std::string prefix = base.substr(0, 7 - digits);
            std::string family = prefix + "~" + std::to_string(digits) + "." + ext;
            uint32_t& n = lowestFree_.try_emplace(family, first).first->second;
            for (; n < first * 10; ++n) {
                std::string candidate = Alias(prefix, n, ext);
                ++probes_;
                if (taken_.insert(candidate).second) {
                    ++n;
                    return candidate;
                }
            }
        }
        return std::nullopt;  // ten million names of one family
    }

private:
    static std::string Alias(const std::string& prefix, uint32_t n, const std::string& ext) {
        std::string alias;
        alias.reserve(12);
        alias.append(prefix).append(1, '~').append(std::to_string(n));
        if (!ext.empty()) alias.append(1, '.').append(ext);
        return alias;
    }

    std::unordered_set<std::string>& taken_;
    uint64_t& probes_;
    std::unordered_map<std::string, uint32_t> lowestFree_;
};

// Reads the names of the directory: the fingerprint of all of them, and those of files and
// sub-directories, in name order, when wanted.
bool ReadNames(uint64_t& fingerprint, std::vector<std::string>* shown) {
    DIR* dir = opendir(".");
    if (!dir) return false;
    ++Cache().stats.reads;
    uint64_t sum = 0, count = 0;
    while (dirent* d = readdir(dir)) {
        std::string_view n = d->d_name;
        if (n == "." || n == "..") continue;
        sum += NameHash(n, d->d_type);
        ++count;
        if (shown && IsFileOrDirectory(*d)) shown->emplace_back(n);
    }
    closedir(dir);
    fingerprint = sum ^ Mix(count);
    if (shown) std::sort(shown->begin(), shown->end());
    return true;
}

}  // namespace

std::shared_ptr<DirectoryView> BuildViewOfNames(std::vector<std::string> hosts, uint64_t& aliasProbes) {
    auto view = std::make_shared<DirectoryView>();

    // A name spelt exactly as its DOS name owns it, since such a file opens without a look at
    // the directory. The other names that are 8.3 in capitals (small letters, a leading dot,
    // dots or blanks at the end) keep them next, the first in name order when several spell
    // the same; the rest get aliases afterwards, in name order too. Host names are UTF-8; DOS
    // names are the same characters in code page 437 (Äcid.ans is \x8ECID.ANS).
    std::unordered_set<std::string> taken;
    std::vector<size_t> needAlias;
    std::vector<std::optional<std::string>> plain(hosts.size());
    std::vector<bool> spelt(hosts.size(), false);
    for (size_t i = 0; i < hosts.size(); ++i) {
        plain[i] = Plain83(ToCp437(VisiblePart(hosts[i])));
        spelt[i] = plain[i] && (IsAscii(*plain[i]) ? *plain[i] == hosts[i] : HostSpelling(*plain[i]) == hosts[i]);
        if (spelt[i]) taken.insert(*plain[i]);
    }
    view->names.reserve(hosts.size());
    for (size_t i = 0; i < hosts.size(); ++i) {
        DosName name;
        if (plain[i] && (spelt[i] || taken.insert(*plain[i]).second)) {
            name.dosName = std::move(*plain[i]);
        } else {
            needAlias.push_back(view->names.size());
        }
        name.hostName = std::move(hosts[i]);
        view->names.push_back(std::move(name));
    }
    AliasNumbers numbers(taken, aliasProbes);
    std::vector<bool> dropped(view->names.size(), false);
    for (size_t index : needAlias) {
        DosName& name = view->names[index];
        auto [base, ext] = AliasParts(name.hostName);
        if (auto alias = numbers.Next(base, ext)) name.dosName = std::move(*alias);
        else dropped[index] = true;
    }
    size_t kept = 0;
    for (size_t i = 0; i < view->names.size(); ++i) {
        if (dropped[i]) continue;
        if (kept != i) view->names[kept] = std::move(view->names[i]);
        ++kept;
    }
    view->names.resize(kept);
    // Listed in the order of the DOS names, which are capitals: their byte order is the order
    // of the names ignoring case, whatever order the host gave.
    auto byDosName = [](const DosName& a, const DosName& b) { return a.dosName < b.dosName; };
    if (!std::is_sorted(view->names.begin(), view->names.end(), byDosName))
        std::sort(view->names.begin(), view->names.end(), byDosName);
    view->byDosName.reserve(view->names.size());
    for (size_t i = 0; i < view->names.size(); ++i) view->byDosName.emplace(view->names[i].dosName, i);
    return view;
}

namespace {

std::shared_ptr<DirectoryView> BuildView(const DirectoryStamp& stamp, int64_t readStartNs) {
    uint64_t fingerprint = 0;
    std::vector<std::string> hosts;
    if (!ReadNames(fingerprint, &hosts)) return nullptr;
    ViewCache& cache = Cache();
    ++cache.stats.builds;
    auto view = BuildViewOfNames(std::move(hosts), cache.stats.aliasProbes);
    view->stamp = stamp;
    view->settled = SettledAt(stamp, readStartNs);
    view->fingerprint = fingerprint;
    return view;
}

}  // namespace

std::shared_ptr<const DirectoryView> CurrentDirectoryView() { return TheDisk().View(); }

std::shared_ptr<const DirectoryView> HostDirectoryView() {
    ViewCache& cache = Cache();
    std::lock_guard<std::mutex> hold(cache.lock);
    int64_t readStartNs = HostFileTimeNs();
    DirectoryStamp stamp;
    if (!ReadStamp(stamp)) {
        cache.view.reset();
        return std::make_shared<DirectoryView>();
    }
    bool fresh = cache.view && !cache.changed && cache.view->stamp == stamp;
    if (fresh && !cache.view->settled) {
        // A change in the same tick as the last one keeps the stamp: the names tell.
        uint64_t fingerprint = 0;
        fresh = ReadNames(fingerprint, nullptr) && fingerprint == cache.view->fingerprint;
        if (fresh) cache.view->settled = SettledAt(stamp, readStartNs);
    }
    if (!fresh) {
        cache.view = BuildView(stamp, readStartNs);
        cache.changed = false;
        if (!cache.view) return std::make_shared<DirectoryView>();
    }
    return cache.view;
}

void DirectoryChanged() {
    ViewCache& cache = Cache();
    std::lock_guard<std::mutex> hold(cache.lock);
    cache.changed = true;
}

std::optional<DosEntry> Describe(const DosName& name) {
    auto entry = TheDisk().Describe(name.hostName);
    if (entry) entry->dosName = name.dosName;
    return entry;
}

std::optional<DosEntry> FindEntry(std::string_view dosName) {
    std::string wanted = CanonicalDosName(dosName);
    if (wanted.empty()) return std::nullopt;
    // A file named exactly as its DOS name owns it (the view gives those names first), so it
    // opens without a look at the whole directory.
    if (IsDosName(wanted)) {
        if (auto entry = TheDisk().Describe(HostSpelling(wanted))) {
            entry->dosName = wanted;
            return entry;
        }
    }
    auto view = CurrentDirectoryView();
    auto found = view->byDosName.find(wanted);
    if (found == view->byDosName.end()) return std::nullopt;
    return Describe(view->names[found->second]);
}

DirectoryViewStats ViewStats() {
    ViewCache& cache = Cache();
    std::lock_guard<std::mutex> hold(cache.lock);
    return cache.stats;
}

void RestampViewForTest() {
    ViewCache& cache = Cache();
    std::lock_guard<std::mutex> hold(cache.lock);
    if (!cache.view) return;
    ReadStamp(cache.view->stamp);
    cache.view->settled = false;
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
