#include "platform/pack/archive_pack.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cerrno>
#include <new>
#include <optional>
#include <set>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/machine/cp437.h"
#include "platform/machine/dos_names.h"
#include "platform/pack/utf8_locale.h"

namespace pc::machine {

namespace {

constexpr size_t kReadBlockBytes = 64 * 1024;
// An entry that holds more than it said grows by at most this much at a time.
constexpr size_t kGrowthStepMaxBytes = 16 << 20;
constexpr size_t kHostNameMax = 255;
// Only the pack's own level is shown, and the level below when the pack is one top folder:
// deeper entries only tell that their folders are there.
constexpr size_t kLevelsKept = 2;

constexpr const char* kEncrypted = "the archive is encrypted: it cannot be read without its password";

// Every reader and decompressor the library has, but for those that would reach outside the
// archive: mtree, whose lines name host files to read; raw and empty, which take any bytes
// for an archive; and the filters that run an outside program (lrzip, grzip, lzop).
void SupportPackFormats(archive* a) {
    archive_read_support_format_7zip(a);
    archive_read_support_format_ar(a);
    archive_read_support_format_cab(a);
    archive_read_support_format_cpio(a);
    archive_read_support_format_iso9660(a);
    archive_read_support_format_lha(a);
    archive_read_support_format_rar(a);
    archive_read_support_format_rar5(a);
    archive_read_support_format_tar(a);
    archive_read_support_format_warc(a);
    archive_read_support_format_xar(a);
    archive_read_support_format_zip(a);
    archive_read_support_filter_bzip2(a);
    archive_read_support_filter_compress(a);
    archive_read_support_filter_gzip(a);
    archive_read_support_filter_lz4(a);
    archive_read_support_filter_lzip(a);
    archive_read_support_filter_lzma(a);
    archive_read_support_filter_rpm(a);
    archive_read_support_filter_uu(a);
    archive_read_support_filter_xz(a);
    archive_read_support_filter_zstd(a);
    // An LHA file holds its names in code page 437, as DOS wrote them (the library would read
    // them as a Japanese code page). A ZIP entry without the UTF-8 flag is left to come as its
    // bytes, or as the name of its Info-ZIP Unicode path field, which the library then reads:
    // a ZIP made by DOS holds code page 437, one made by zip on Linux UTF-8 (HostName tells).
    archive_read_set_format_option(a, "lha", "hdrcharset", "CP437");
}

// Whether the bytes are well-formed UTF-8 throughout.
bool IsUtf8(std::string_view s) {
    char32_t c = 0;
    for (size_t i = 0, n = 0; i < s.size(); i += n)
        if ((n = DecodeUtf8(s, i, c)) == 0) return false;
    return true;
}

// A name the archive gave in bytes that are no UTF-8 (a ZIP entry without the UTF-8 flag, an
// old tar or cpio file): DOS wrote it, in code page 437. Bytes that are UTF-8 are taken as
// such, as unzip tools decide too: a DOS name is seldom UTF-8 by chance, since each of its
// characters past ASCII would have to be a line-drawing or Greek one before accented letters.
std::string HostName(std::string_view name) {
    if (IsUtf8(name)) return std::string(name);
    std::string out;
    for (unsigned char c : name) AppendUtf8(out, c < 0x20 || c == 0x7F ? c : Cp437ToUnicode(c));
    return out;
}

// The parts of an entry's name, or none when it is absolute ("/x", "\x", "C:x"), climbs out
// ("..") or has a part no host name could be. Both slashes separate: DOS tools wrote "\".
std::optional<std::vector<std::string>> NameParts(std::string_view name) {
    if (name.empty() || name[0] == '/' || name[0] == '\\') return std::nullopt;
    if (name.size() >= 2 && name[1] == ':') return std::nullopt;
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = name.size();
        std::string_view part = name.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".") continue;
        if (part == ".." || part.size() > kHostNameMax) return std::nullopt;
        parts.emplace_back(part);
    }
    if (parts.empty()) return std::nullopt;
    return parts;
}

// A program DOS would run: the extension DOS shows for it is EXE, COM or BAT. Judged by what
// DOS shows, not the host's last extension, since a name whose alias ends in .EXE (setup.exec,
// RUN.EXE!) would be one too.
bool IsProgramName(std::string_view name) {
    std::string ext = DosExtension(name);
    return ext == "EXE" || ext == "COM" || ext == "BAT";
}

// A line of text from the library for a message: printable ASCII, one line.
std::string Reason(archive* a) {
    const char* text = archive_error_string(a);
    std::string out;
    for (const char* p = text ? text : ""; *p && *p != '\n' && out.size() < 200; ++p)
        out += (*p >= 0x20 && *p < 0x7F) ? *p : '?';
    return out.empty() ? "no reason given" : out;
}

struct Entry {
    std::vector<std::string> parts;  // none once a later entry of its name replaced it
    bool directory = false;
    PackBytes bytes;
    bool whole = false;  // its bytes are in already: a hard link's, copied from its file
};

// The one key of a name however the archive wrote it ("a/b", "./a//b", "a\\b").
std::string PathOf(const std::vector<std::string>& parts) {
    std::string path;
    for (const std::string& part : parts) path += (path.empty() ? "" : "/") + part;
    return path;
}

class Reader {
public:
    Reader(archive* a, const ArchiveLimits& limits) : a_(a), limits_(limits) {}

    // Reads the archive to its end, once it was opened with the result given.
    ArchiveResult Run(int opened, ArchivePack& out, std::string& error) {
        try {
            if (opened != ARCHIVE_OK) OpenFailed();
            while (!failed_ && NextEntry()) {
            }
            if (!failed_) Finish(out);
        } catch (const std::bad_alloc&) {
            Fail(ArchiveResult::Refused, "there is not enough memory to hold the archive's files");
        }
        if (failed_) {
            error = error_;
            out = {};
            return result_;
        }
        return ArchiveResult::Read;
    }

private:
    void Fail(ArchiveResult result, std::string why) {
        if (failed_) return;
        failed_ = true;
        result_ = result;
        error_ = std::move(why);
    }

    // The open is where the readers bid for the bytes: none knew them, or a decompressor
    // found its stream broken. The library says the first with EILSEQ, its "file format" error
    // on Linux.
    void OpenFailed() {
        if (archive_errno(a_) == EILSEQ)
            Fail(ArchiveResult::NotAnArchive, kNotAnArchiveReason);
        else
            Fail(ArchiveResult::Refused, "the archive is broken or cut short (" + Reason(a_) + ")");
    }

    // A failure once a reader took the archive. (Only then may the library be asked about
    // encryption: before, the question reaches a reader that is not there.)
    void Broken() {
        if (archive_read_has_encrypted_entries(a_) > 0) {
            Fail(ArchiveResult::Refused, kEncrypted);
        } else {
            Fail(ArchiveResult::Refused, "the archive is broken or cut short (" + Reason(a_) + ")");
        }
    }

    // Counts bytes against the limit; false (and the failure) past it.
    bool Charge(uint64_t bytes) {
        if (bytes > limits_.totalBytes - charged_) {
            Fail(ArchiveResult::Refused, "the archive unpacks into more than " + ByteCount(limits_.totalBytes) +
                                             ", more than a pack may hold");
            return false;
        }
        charged_ += bytes;
        return true;
    }

    static std::string ByteCount(uint64_t bytes) {
        if (bytes >= (uint64_t{1} << 30) && bytes % (uint64_t{1} << 30) == 0) return std::to_string(bytes >> 30) + " GiB";
        if (bytes >= (uint64_t{1} << 20) && bytes % (uint64_t{1} << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
        return std::to_string(bytes) + " bytes";
    }

    // One entry: false at the end of the archive or on a failure.
    bool NextEntry() {
        archive_entry* entry = nullptr;
        int r = archive_read_next_header(a_, &entry);
        if (r == ARCHIVE_EOF) return false;
        if (r < ARCHIVE_WARN) {
            Broken();
            return false;
        }
        if (++headers_ > limits_.entries) {
            Fail(ArchiveResult::Refused, "the archive holds more than " + std::to_string(limits_.entries) +
                                             " entries, more than a pack may hold");
            return false;
        }
        std::string path;
        std::optional<Entry> kept = Keep(entry, path);
        if (failed_) return false;
        // A name given again replaces what came before under it, as an unpacker overwrites
        // the file: the earlier bytes go, and no longer count.
        if (!path.empty()) ReplaceEarlier(path);
        // What an entry says it holds counts before it is read, so that no skip or read
        // spends its time on a bomb; once read, what it holds counts.
        int64_t declared = archive_entry_size_is_set(entry) ? std::max<int64_t>(archive_entry_size(entry), 0) : 0;
        if (!Charge(static_cast<uint64_t>(declared))) return false;
        if (kept && !kept->directory && !kept->whole)
            return ReadData(std::move(*kept), path, static_cast<uint64_t>(declared));
        if (kept) Store(std::move(*kept), path);
        if (archive_read_data_skip(a_) < ARCHIVE_WARN) {
            Broken();
            return false;
        }
        return true;
    }

    // The entry as the pack keeps it, or none when it is left out; `path` is the key of its
    // name, nothing when the name leads outside.
    std::optional<Entry> Keep(archive_entry* entry, std::string& path) {
        const char* name = archive_entry_pathname(entry);
        if (!name) {  // in a charset the library cannot read, or broken
            ++skips_.unreadable;
            return std::nullopt;
        }
        auto parts = NameParts(HostName(name));
        if (!parts) {
            ++skips_.outside;
            return std::nullopt;
        }
        path = PathOf(*parts);
        mode_t type = archive_entry_filetype(entry);
        // A hard link to a file stored before it is that file under a second name; one to
        // anything else (a name not in the archive, a link, a device, a program left out, a
        // folder) stays out, as does every symbolic link.
        const char* hardlink = archive_entry_hardlink(entry);
        const Entry* linked = hardlink ? StoredFile(hardlink) : nullptr;
        bool special = hardlink ? !linked : type != AE_IFREG && type != AE_IFDIR;
        if (special || archive_entry_symlink(entry)) {
            ++skips_.special;
            return std::nullopt;
        }
        Entry kept{std::move(*parts), !linked && type == AE_IFDIR, {}};
        if (!kept.directory && archive_entry_is_encrypted(entry)) {
            ++skips_.encrypted;
            return std::nullopt;
        }
        if (!kept.directory && IsProgramName(kept.parts.back())) {
            ++skips_.programs;
            return std::nullopt;
        }
        if (kept.parts.size() > kLevelsKept) {
            kept.parts.resize(kLevelsKept);  // only its folder is seen
            kept.directory = true;
        }
        // A link that carries bytes of its own (pax and cpio may) is read as any file; one
        // that carries none gets a copy of its file's, which counts against the limit as the
        // file's own did.
        bool carries = archive_entry_size_is_set(entry) && archive_entry_size(entry) > 0;
        if (linked && !kept.directory && !carries) {
            if (!Charge(linked->bytes.size())) return std::nullopt;
            if (!linked->bytes.empty()) kept.bytes.Append(linked->bytes.data(), linked->bytes.size());
            kept.whole = true;
        }
        return kept;
    }

    // The file stored under an entry's name as a hard link gives it, if there is one.
    const Entry* StoredFile(const char* name) const {
        auto parts = NameParts(HostName(name));
        if (!parts) return nullptr;
        auto found = byPath_.find(PathOf(*parts));
        if (found == byPath_.end()) return nullptr;
        const Entry& e = entries_[found->second];
        return e.directory || e.parts.empty() ? nullptr : &e;
    }

    void Store(Entry entry, const std::string& path) {
        byPath_[path] = entries_.size();
        entries_.push_back(std::move(entry));
    }

    void ReplaceEarlier(const std::string& path) {
        auto found = byPath_.find(path);
        if (found == byPath_.end()) return;
        charged_ -= entries_[found->second].bytes.size();
        entries_[found->second] = {};
        byPath_.erase(found);
    }

    // Reads a file's bytes straight into the block the pack keeps: made for what the entry
    // said it holds (charged already, so within the limit), grown in bounded steps when it
    // holds more. Bytes past the claim are charged as they come, so that the read stops at
    // the limit.
    bool ReadData(Entry entry, const std::string& path, uint64_t declared) {
        PackBytes& bytes = entry.bytes;
        bytes.Reserve(static_cast<size_t>(declared));
        uint64_t counted = declared;
        for (;;) {
            // Once the block is full, a spare buffer learns whether more comes, so that an
            // entry that holds what it said never grows.
            bool full = bytes.size() == bytes.capacity();
            char* to = full ? spare_.data() : bytes.end();
            size_t room = full ? spare_.size() : bytes.capacity() - bytes.size();
            la_ssize_t n = archive_read_data(a_, to, room);
            if (n < 0) {
                Broken();
                return false;
            }
            if (n == 0) break;
            uint64_t held = bytes.size() + static_cast<uint64_t>(n);
            if (held > counted) {
                if (!Charge(held - counted)) return false;
                counted = held;
            }
            if (!full) {
                bytes.Added(static_cast<size_t>(n));
                continue;
            }
            bytes.Reserve(static_cast<size_t>(held + GrowthStep(held)));
            bytes.Append(spare_.data(), static_cast<size_t>(n));
        }
        charged_ -= counted - bytes.size();  // what it said it held and did not
        bytes.ShrinkToFit();
        Store(std::move(entry), path);
        return true;
    }

    // Room to add to a block of `held` bytes: as much again up to a bound, never past what the
    // limit still lets in.
    uint64_t GrowthStep(uint64_t held) const {
        uint64_t step = std::min<uint64_t>(std::max<uint64_t>(held, kReadBlockBytes), kGrowthStepMaxBytes);
        return std::min(step, limits_.totalBytes - charged_);
    }

    // The pack's level: the one top folder's contents when everything sits in it.
    void Finish(ArchivePack& out) {
        std::erase_if(entries_, [](const Entry& e) { return e.parts.empty(); });
        bool anyFile = std::any_of(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.directory; });
        if (!anyFile && skips_.encrypted > 0) {
            Fail(ArchiveResult::Refused, kEncrypted);
            return;
        }
        std::set<std::string> tops;
        bool topFile = false;
        for (const Entry& e : entries_) {
            tops.insert(e.parts[0]);
            if (e.parts.size() == 1 && !e.directory) topFile = true;
        }
        bool oneFolder = tops.size() == 1 && !topFile;
        std::vector<MemoryPackFile> files;
        for (Entry& e : entries_) {
            if (oneFolder) e.parts.erase(e.parts.begin());
            if (e.parts.empty()) continue;
            if (e.parts.size() == 1) files.push_back({e.parts[0], e.directory, std::move(e.bytes)});
            else files.push_back({e.parts[0], true, {}});
        }
        entries_.clear();
        out.pack = MakeMemoryPack(std::move(files));
        out.skips = skips_;
    }

    archive* a_;
    const ArchiveLimits& limits_;
    std::vector<Entry> entries_;  // kept, in the archive's order
    std::unordered_map<std::string, size_t> byPath_;  // where in entries_ each name is
    std::vector<char> spare_ = std::vector<char>(kReadBlockBytes);
    ArchiveSkips skips_;
    uint64_t charged_ = 0, headers_ = 0;
    bool failed_ = false;
    ArchiveResult result_ = ArchiveResult::Read;
    std::string error_;
};

using ArchiveHandle = std::unique_ptr<archive, int (*)(archive*)>;

// Reads the archive that open starts on a new reader, names as UTF-8.
template <typename Open>
ArchiveResult ReadWith(Open open, const ArchiveLimits& limits, ArchivePack& out, std::string& error) {
    ThreadUtf8Locale names;
    ArchiveHandle a(archive_read_new(), &archive_read_free);
    if (a) SupportPackFormats(a.get());
    if (!a) {
        error = "there is not enough memory to read an archive";
        return ArchiveResult::Refused;
    }
    return Reader(a.get(), limits).Run(open(a.get()), out, error);
}

}  // namespace

ArchiveResult ReadArchive(int fd, const ArchiveLimits& limits, ArchivePack& out, std::string& error) {
    return ReadWith([fd](archive* a) { return archive_read_open_fd(a, fd, kReadBlockBytes); }, limits, out, error);
}

ArchiveResult ReadArchiveBytes(const void* data, size_t size, const ArchiveLimits& limits, ArchivePack& out,
                               std::string& error) {
    return ReadWith([data, size](archive* a) { return archive_read_open_memory(a, data, size); }, limits, out,
                    error);
}

}  // namespace pc::machine
