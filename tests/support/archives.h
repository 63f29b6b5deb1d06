// Archives for tests, hostile ones included, written from readable recipes by the archive
// writer (tools/archive_maker) the way the GIF tests make their pictures.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tools/archive_maker/archive_writer.h"

namespace test_support {

using ArchiveEntry = archive_maker::Entry;
using ArchiveFormat = archive_maker::Format;
using EntryKind = archive_maker::Entry::Kind;

// The bytes of the archive; a recipe the writer refuses fails the test.
inline std::string ArchiveBytes(const std::vector<ArchiveEntry>& entries, ArchiveFormat format = ArchiveFormat::Zip) {
    std::string bytes, error;
    if (!archive_maker::WriteArchive(format, entries, bytes, error)) ADD_FAILURE() << "cannot write the archive: " << error;
    return bytes;
}

inline void WriteArchiveFile(const std::string& path, const std::vector<ArchiveEntry>& entries,
                             ArchiveFormat format = ArchiveFormat::Zip) {
    if (!WriteFile(path, ArchiveBytes(entries, format))) ADD_FAILURE() << "cannot write " << path;
}

inline ArchiveEntry FileEntry(const std::string& name, const std::string& bytes) {
    return {.name = name, .bytes = bytes};
}

// An entry that says it holds `bytes` bytes (a sparse file of a tar): a bomb in a few hundred
// bytes.
inline ArchiveEntry ClaimingEntry(const std::string& name, uint64_t bytes) {
    return {.name = name, .bytes = "x", .claimedSize = bytes};
}

// `count` empty files, NNNNN.TXT.
inline std::vector<ArchiveEntry> ManyEntries(size_t count) {
    std::vector<ArchiveEntry> entries;
    entries.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        std::string name = std::to_string(i);
        entries.push_back({.name = std::string(5 - std::min<size_t>(5, name.size()), '0') + name + ".TXT"});
    }
    return entries;
}

}  // namespace test_support
