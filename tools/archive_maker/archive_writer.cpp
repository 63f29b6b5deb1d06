#include "tools/archive_maker/archive_writer.h"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>

#include <cstdint>
#include <memory>

#include "platform/pack/utf8_locale.h"

namespace archive_maker {

namespace {

using Writer = std::unique_ptr<archive, int (*)(archive*)>;
using EntryHandle = std::unique_ptr<archive_entry, void (*)(archive_entry*)>;

int SetFormat(archive* a, Format format) {
    switch (format) {
        case Format::Zip:
        case Format::ZipUnix: return archive_write_set_format_zip(a);
        case Format::ZipCp437:
            if (archive_write_set_format_zip(a) != ARCHIVE_OK) return ARCHIVE_FATAL;
            return archive_write_set_format_option(a, "zip", "hdrcharset", "CP437");
        case Format::SevenZip: return archive_write_set_format_7zip(a);
        case Format::Tar: return archive_write_set_format_pax(a);
        case Format::TarGz:
            archive_write_add_filter_gzip(a);
            return archive_write_set_format_pax(a);
        case Format::TarXz:
            archive_write_add_filter_xz(a);
            return archive_write_set_format_pax(a);
        case Format::Cpio: return archive_write_set_format_cpio_newc(a);
        case Format::Iso: return archive_write_set_format_iso9660(a);
        case Format::Lha: break;  // not the library's
    }
    return ARCHIVE_FATAL;
}

// A hard link counts as a regular file here; what makes it a link is the target that Describe
// sets.
mode_t TypeOf(Entry::Kind kind) {
    switch (kind) {
        case Entry::Kind::File:
        case Entry::Kind::Hardlink: return AE_IFREG;
        case Entry::Kind::Directory: return AE_IFDIR;
        case Entry::Kind::Symlink: return AE_IFLNK;
        case Entry::Kind::Fifo: return AE_IFIFO;
        case Entry::Kind::CharDevice: return AE_IFCHR;
        case Entry::Kind::BlockDevice: return AE_IFBLK;
    }
    return AE_IFREG;
}

// The header of one entry, with the sizes and links it says it has.
EntryHandle Describe(const Entry& e) {
    EntryHandle entry(archive_entry_new(), &archive_entry_free);
    archive_entry_set_pathname_utf8(entry.get(), e.name.c_str());
    archive_entry_set_filetype(entry.get(), TypeOf(e.kind));
    archive_entry_set_perm(entry.get(), e.mode);
    archive_entry_set_mtime(entry.get(), 946684800, 0);  // the same in every build
    if (e.kind == Entry::Kind::Symlink) archive_entry_set_symlink(entry.get(), e.target.c_str());
    if (e.kind == Entry::Kind::Hardlink) archive_entry_set_hardlink(entry.get(), e.target.c_str());
    if (e.kind == Entry::Kind::CharDevice || e.kind == Entry::Kind::BlockDevice) archive_entry_set_rdev(entry.get(), 0x0103);
    bool data = e.kind == Entry::Kind::File;
    archive_entry_set_size(entry.get(), data ? static_cast<la_int64_t>(e.bytes.size()) : 0);
    if (data && e.claimedSize > e.bytes.size()) {
        archive_entry_set_size(entry.get(), static_cast<la_int64_t>(e.claimedSize));
        archive_entry_sparse_add_entry(entry.get(), 0, static_cast<la_int64_t>(e.bytes.size()));
    }
    return entry;
}

// Encryption is a setting of the whole ZIP writer, made before it starts.
bool SetEncryption(archive* a, const std::string& password, std::string& error) {
    if (password.empty()) return true;
    // The "zip:" option addresses the ZIP format module, so SetFormat must have chosen that format
    // first.
    if (archive_write_set_options(a, "zip:encryption=zipcrypt") != ARCHIVE_OK ||
        archive_write_set_passphrase(a, password.c_str()) != ARCHIVE_OK) {
        const char* why = archive_error_string(a);
        error = std::string("cannot encrypt: ") + (why ? why : "no reason given");
        return false;
    }
    return true;
}

// libarchive's write callback: client is the string passed to archive_write_open. Returning the
// full size tells the library that the whole block was taken.
la_ssize_t Collect(archive*, void* client, const void* data, size_t size) {
    static_cast<std::string*>(client)->append(static_cast<const char*>(data), size);
    return static_cast<la_ssize_t>(size);
}

// Little-endian, read from the highest byte down: 50 4b 05 06 gives 0x06054b50. The cast to
// uint8_t keeps bytes from 0x80 up from being sign-extended, and at() throws when the offset lies
// outside the string.
uint32_t Get32(const std::string& b, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(b.at(at + static_cast<size_t>(i)));
    return v;
}
uint16_t Get16(const std::string& b, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(b.at(at)) | static_cast<uint8_t>(b.at(at + 1)) << 8);
}
// Overwrites four bytes in place, lowest first; the string never grows, so the bytes must be there
// already.
void Put32(std::string& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.at(at + static_cast<size_t>(i)) = static_cast<char>(v >> (8 * i));
}
void Put16(std::string& b, size_t at, uint16_t v) {
    b.at(at) = static_cast<char>(v);
    b.at(at + 1) = static_cast<char>(v >> 8);
}

// A ZIP as the writer makes it: a plain end record of 22 bytes at its end, central directory
// headers of 46 bytes with their name, extra field and comment, local headers of 30 bytes.
constexpr size_t kEndRecordBytes = 22, kCentralHeaderBytes = 46, kLocalHeaderBytes = 30;

// Calls each(at) for every central directory header of zip from at on, while a whole header
// fits before end.
template <typename Each>
void EachCentralHeader(std::string& zip, size_t at, size_t end, Each each) {
    while (at + kCentralHeaderBytes <= end) {
        each(at);
        at += kCentralHeaderBytes + Get16(zip, at + 28) + Get16(zip, at + 30) + Get16(zip, at + 32);
    }
}

// One ZIP of the entries of several: their local parts one after the other, then their central
// directories with the offsets moved, then one end record. Each part ends in a plain end
// record of 22 bytes, as the writer makes them.
bool JoinZips(const std::vector<std::string>& parts, std::string& out, std::string& error) {
    std::string locals, central;
    uint32_t count = 0;
    for (const std::string& part : parts) {
        if (part.size() < kEndRecordBytes || Get32(part, part.size() - kEndRecordBytes) != 0x06054b50) {
            error = "a ZIP part without its end record";
            return false;
        }
        size_t end = part.size() - kEndRecordBytes;
        uint32_t size = Get32(part, end + 12), offset = Get32(part, end + 16);
        std::string directory = part.substr(offset, size);
        EachCentralHeader(directory, 0, directory.size(), [&](size_t at) {
            Put32(directory, at + 42, Get32(directory, at + 42) + static_cast<uint32_t>(locals.size()));
            ++count;
        });
        locals += part.substr(0, offset);
        central += directory;
    }
    std::string end(kEndRecordBytes, '\0');
    Put32(end, 0, 0x06054b50);
    Put16(end, 8, static_cast<uint16_t>(count));
    Put16(end, 10, static_cast<uint16_t>(count));
    Put32(end, 12, static_cast<uint32_t>(central.size()));
    Put32(end, 16, static_cast<uint32_t>(locals.size()));
    out = locals + central + end;
    return true;
}

// Gives the ZIP entries that claim less than they hold that size in all three places a ZIP
// tells it: the local header, the data descriptor after the data, the central directory.
bool ClaimZipSizes(const std::vector<Entry>& entries, std::string& zip, std::string& error) {
    constexpr uint16_t kDescriptorFollows = 0x0008;
    size_t end = zip.size() - kEndRecordBytes;
    bool claimed64 = false;
    EachCentralHeader(zip, Get32(zip, end + 16), end, [&](size_t at) {
        std::string name = zip.substr(at + kCentralHeaderBytes, Get16(zip, at + 28));
        for (const Entry& e : entries) {
            if (e.name != name || e.claimedSize == 0 || e.claimedSize >= e.bytes.size()) continue;
            if (Get32(zip, at + 24) == 0xFFFFFFFF) {
                claimed64 = true;
                continue;
            }
            auto claimed = static_cast<uint32_t>(e.claimedSize);
            size_t local = Get32(zip, at + 42);
            Put32(zip, at + 24, claimed);
            Put32(zip, local + 22, claimed);
            if (Get16(zip, local + 6) & kDescriptorFollows) {
                size_t descriptor = local + kLocalHeaderBytes + Get16(zip, local + 26) + Get16(zip, local + 28) +
                                    Get32(zip, at + 20);
                if (Get32(zip, descriptor) == 0x08074b50) descriptor += 4;  // its optional signature
                Put32(zip, descriptor + 8, claimed);
            }
        }
    });
    if (claimed64) error = "a ZIP64 entry cannot claim a smaller size here";
    return !claimed64;
}

// Takes the UTF-8 flag (bit 11 of the flags) off every entry, in its local header and in the
// central directory: the names stay the bytes they were.
void ClearUtf8Flags(std::string& zip) {
    constexpr uint16_t kUtf8Name = 0x0800;
    size_t end = zip.size() - kEndRecordBytes;
    EachCentralHeader(zip, Get32(zip, end + 16), end, [&](size_t at) {
        size_t local = Get32(zip, at + 42);
        Put16(zip, at + 8, static_cast<uint16_t>(Get16(zip, at + 8) & ~kUtf8Name));
        Put16(zip, local + 6, static_cast<uint16_t>(Get16(zip, local + 6) & ~kUtf8Name));
    });
}

// A level-0 LHA member, stored: its header's byte sum and the data's CRC-16 as the format
// has them.
std::string StoredLhaMember(const std::string& name, const std::string& data) {
    // Bits go lowest first, starting from 0: the single byte 0x01 gives 0xC0C1.
    uint16_t crc = 0;
    for (unsigned char c : data) {
        crc ^= c;
        for (int bit = 0; bit < 8; ++bit) crc = static_cast<uint16_t>(crc & 1 ? (crc >> 1) ^ 0xA001 : crc >> 1);
    }
    // Starts at the method name, without the size and sum bytes that lead the member, so offsets
    // here are two lower than in the file.
    std::string header = "-lh0-" + std::string(4, '\0') + std::string(4, '\0') + std::string(4, '\0');
    Put32(header, 5, static_cast<uint32_t>(data.size()));  // packed
    Put32(header, 9, static_cast<uint32_t>(data.size()));  // original
    Put32(header, 13, 0x28210000);                          // 2000-01-01, in DOS form
    header += std::string{'\x20', '\0', static_cast<char>(name.size())} + name;
    header += std::string{static_cast<char>(crc), static_cast<char>(crc >> 8)};
    uint8_t sum = 0;
    for (unsigned char c : header) sum = static_cast<uint8_t>(sum + c);
    // The size byte leaves out itself and the sum: 22 plus the name's length, so 29 for a 7-byte
    // name and 222 for the longest that WriteLha lets through. The sum has to come after every
    // header field is set.
    return std::string{static_cast<char>(header.size()), static_cast<char>(sum)} + header + data;
}

bool WriteLha(const std::vector<Entry>& entries, std::string& bytes, std::string& error) {
    bytes.clear();
    for (const Entry& e : entries) {
        // Directories are dropped without an error; the other kinds fail below.
        if (e.kind == Entry::Kind::Directory) continue;
        if (e.kind != Entry::Kind::File || e.name.size() > 200 || !e.password.empty() || e.claimedSize > 0) {
            error = "an LHA file here holds plain files with names of up to 200 bytes";
            return false;
        }
        bytes += StoredLhaMember(e.name, e.bytes);
    }
    bytes += '\0';  // the end of the archive
    return true;
}

// Runs one libarchive writer from start to end. Format and encryption must be set before the open,
// and the handle is freed on every return.
bool WriteOne(Format format, const std::vector<Entry>& entries, const std::string& password, std::string& bytes,
              std::string& error) {
    bytes.clear();
    Writer a(archive_write_new(), &archive_write_free);
    auto failed = [&](const char* what) {
        const char* why = archive_error_string(a.get());
        error = std::string(what) + ": " + (why ? why : "no reason given");
        return false;
    };
    if (SetFormat(a.get(), format) != ARCHIVE_OK) return failed("cannot choose the format");
    if (!SetEncryption(a.get(), password, error)) return false;
    archive_write_set_bytes_in_last_block(a.get(), 1);  // no padding after the end
    if (archive_write_open(a.get(), &bytes, nullptr, &Collect, nullptr) != ARCHIVE_OK) return failed("cannot start");
    for (const Entry& e : entries) {
        EntryHandle entry = Describe(e);
        // Warnings are let through; only results worse than ARCHIVE_WARN stop the writing.
        if (archive_write_header(a.get(), entry.get()) < ARCHIVE_WARN) return failed("cannot write a header");
        if (e.kind == Entry::Kind::File && !e.bytes.empty() &&
            archive_write_data(a.get(), e.bytes.data(), e.bytes.size()) < 0)
            return failed("cannot write data");
        if (archive_write_finish_entry(a.get()) < ARCHIVE_WARN) return failed("cannot finish an entry");
    }
    // Closing writes what belongs at the end, such as a ZIP's central directory, through Collect,
    // so bytes is complete only after this.
    if (archive_write_close(a.get()) != ARCHIVE_OK) return failed("cannot finish the archive");
    return true;
}


}  // namespace

const char* FormatName(Format format) {
    switch (format) {
        case Format::Zip: return "ZIP";
        case Format::ZipCp437: return "ZIP in code page 437";
        case Format::ZipUnix: return "ZIP of UTF-8 names without the flag";
        case Format::SevenZip: return "7z";
        case Format::Tar: return "tar";
        case Format::TarGz: return "tar.gz";
        case Format::TarXz: return "tar.xz";
        case Format::Cpio: return "cpio";
        case Format::Iso: return "ISO 9660";
        case Format::Lha: return "LHA";
    }
    return "?";
}

bool WriteArchive(Format format, const std::vector<Entry>& entries, std::string& bytes, std::string& error) {
    if (format == Format::Lha) return WriteLha(entries, bytes, error);
    pc::machine::ThreadUtf8Locale names;  // the library writes names in the locale's charset
    bool encrypted = false;
    for (const Entry& e : entries) encrypted = encrypted || !e.password.empty();
    bool zip = format == Format::Zip || format == Format::ZipCp437 || format == Format::ZipUnix;
    if (encrypted && !zip) {
        error = "only a ZIP encrypts its entries";
        return false;
    }
    if (!encrypted) {
        if (!WriteOne(format, entries, "", bytes, error)) return false;
    } else {
        // The writer encrypts all or nothing: each entry is a ZIP of its own, joined after.
        std::vector<std::string> parts(entries.size());
        for (size_t i = 0; i < entries.size(); ++i)
            if (!WriteOne(format, {entries[i]}, entries[i].password, parts[i], error)) return false;
        if (!JoinZips(parts, bytes, error)) return false;
    }
    if (format == Format::ZipUnix) ClearUtf8Flags(bytes);
    return !zip || ClaimZipSizes(entries, bytes, error);
}

}  // namespace archive_maker
