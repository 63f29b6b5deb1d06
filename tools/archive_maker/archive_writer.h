// Writes archives from readable recipes through libarchive: files, folders, links, devices
// and pipes under any name, encrypted entries, and files that say they are larger than the
// bytes they carry. The recipes may describe hostile archives on purpose; nothing here checks
// them for sense.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace archive_maker {

// Names are given in UTF-8. Zip marks a name outside ASCII with the UTF-8 flag, as today's
// tools do; ZipCp437 writes names in code page 437 without the flag, as DOS tools did; ZipUnix
// writes their UTF-8 bytes without the flag, as Info-ZIP's zip does on Linux.
// Lha: level-0 headers and stored data, made here (the library writes no LHA): files only, a
// folder is seen from the names of its files; names go in as their bytes.
enum class Format { Zip, SevenZip, Tar, TarGz, TarXz, Cpio, Iso, Lha, ZipCp437, ZipUnix };

// The format's name, for a test's trace.
const char* FormatName(Format format);

struct Entry {
    enum class Kind { File, Directory, Symlink, Hardlink, Fifo, CharDevice, BlockDevice };
    std::string name{};
    Kind kind = Kind::File;
    std::string bytes{};         // a file's contents
    std::string target{};        // where a link points
    std::string password{};      // ZIP only: the entry is encrypted with it
    uint64_t claimedSize = 0;  // tar: above the bytes' size, a sparse file of this size whose
                               // data are the bytes and a hole after them; ZIP: below the
                               // bytes' size, the size its headers give
    uint32_t mode = 0644;
};

// The archive's bytes, or false with the reason in `error`.
bool WriteArchive(Format format, const std::vector<Entry>& entries, std::string& bytes, std::string& error);

}  // namespace archive_maker
