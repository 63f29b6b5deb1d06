// A pack held in memory: the files of an archive, the disk the DOS file services stand on in
// place of the current directory. It is read-only, and nothing in it can be run: none of it is
// ever a file of the host.
#pragma once
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/machine/pack_disk.h"

namespace pc::machine {

// A file's bytes in one block of their own, grown with realloc as they are read: the C library
// moves the pages of a large block instead of copying them, so that a file read in pieces
// never needs room for twice its size.
class PackBytes {
public:
    PackBytes() = default;
    PackBytes(PackBytes&& other) noexcept { *this = std::move(other); }
    PackBytes& operator=(PackBytes&& other) noexcept;

    const char* data() const { return block_ ? block_.get() : ""; }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::string_view view() const { return {data(), size_}; }
    operator std::string_view() const { return view(); }
    friend bool operator==(const PackBytes& a, std::string_view b) { return a.view() == b; }

    // Room for `bytes` in all (never less than there is); std::bad_alloc when there is no memory.
    void Reserve(size_t bytes);
    size_t capacity() const { return capacity_; }
    // Where the next bytes go, and the count of those written there.
    char* end() { return block_.get() + size_; }
    void Added(size_t bytes) { size_ += bytes; }
    void Append(const char* bytes, size_t count);
    // Gives back the room past the bytes.
    void ShrinkToFit();

private:
    struct Free {
        void operator()(char* block) const { std::free(block); }
    };
    std::unique_ptr<char, Free> block_;
    size_t size_ = 0, capacity_ = 0;
};

struct MemoryPackFile {
    std::string hostName;  // the name as the archive gave it, one part of a path
    bool directory = false;
    PackBytes bytes;       // a file's contents; nothing for a directory
};

struct MemoryPack final : PackDisk, std::enable_shared_from_this<MemoryPack> {
    std::vector<MemoryPackFile> files;  // in name order, each name once
    std::unordered_map<std::string, size_t> byHostName;
    std::shared_ptr<const DirectoryView> view;  // the DOS names, made once: the pack never changes

    const MemoryPackFile* Find(std::string_view hostName) const;

    std::shared_ptr<const DirectoryView> View() const override { return view; }
    // Every name is read-only.
    std::optional<DosEntry> Describe(const std::string& hostName) const override;
    // A file's bytes, read in place; the reader keeps the pack.
    int Open(const std::string& hostName, bool noFollow, std::unique_ptr<PackReader>& reader) const override;
    // Nothing of the pack is a link, changes or runs.
    bool IsLink(const std::string&) const override { return false; }
    std::optional<FileIdentity> IdentityOf(const std::string&) const override { return std::nullopt; }
    int Create(const std::string& hostName, int& fd) const override;
    int OpenWhole(const std::string& hostName, int& fd) const override;
    int CreateBeside(const std::string& hostName, uint64_t& serial, int& fd, std::string& staged) const override;
    int Replaceable(const std::string& hostName) const override;
    int Rename(const std::string& from, const std::string& to) const override;
    int Delete(const std::string& hostName) const override;
    std::optional<std::string> ProgramPath(const std::string&) const override { return std::nullopt; }
};

// The pack of these files (of a name given twice, the later is kept), with its DOS view.
std::shared_ptr<const MemoryPack> MakeMemoryPack(std::vector<MemoryPackFile> files);

}  // namespace pc::machine
