// An archive read into a pack held in memory: ZIP, LHA, RAR, 7z, tar, cab, cpio, ar, xar, WARC
// and ISO images, compressed with gzip, bzip2, xz, lzma, lzip, lz4, zstd, compress or
// uuencoded, RPM packages. Only files and
// directories come in, by names that stay inside the pack; nothing of the archive reaches the
// host's disk. When every entry sits under one top folder, that folder is the pack.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/pack/memory_pack.h"

namespace pc::machine {

// Against archives that unpack into far more than they take (bombs).
struct ArchiveLimits {
    uint64_t totalBytes = uint64_t{1} << 30;  // what the entries hold unpacked, in all
    uint64_t entries = 65536;                 // entries of every kind
};

// What was left out, by kind.
struct ArchiveSkips {
    size_t outside = 0;    // absolute names, names with "..", names the host cannot hold
    size_t unreadable = 0; // names in a charset the library cannot read
    size_t special = 0;    // links, devices, pipes, sockets
    size_t encrypted = 0;  // entries that need a password
    size_t programs = 0;   // .EXE, .COM and .BAT files: nothing of an archive is run
};

enum class ArchiveResult {
    Read,          // the pack is there
    NotAnArchive,  // no reader knows the bytes
    Refused,       // broken, cut short, encrypted, past a limit, or too big for memory
};

// Why bytes that no reader knows are no pack.
inline constexpr const char* kNotAnArchiveReason =
    "it is neither a directory nor an archive (ZIP, LHA, RAR, 7z, tar, ...)";

struct ArchivePack {
    std::shared_ptr<const MemoryPack> pack;
    ArchiveSkips skips;
};

// Reads the archive open on fd (a regular file) to its end. Anything but Read gives one line
// in `error` saying why, and no pack.
ArchiveResult ReadArchive(int fd, const ArchiveLimits& limits, ArchivePack& out, std::string& error);
// The same from bytes in memory.
ArchiveResult ReadArchiveBytes(const void* data, size_t size, const ArchiveLimits& limits, ArchivePack& out,
                               std::string& error);

}  // namespace pc::machine
