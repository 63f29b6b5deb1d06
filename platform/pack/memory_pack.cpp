/*
 * Keeps an archive's files in memory and serves them as a read-only disk. MakeMemoryPack drops
 * unusable names, sorts the rest, settles duplicates, then builds the name index and the DOS view
 * from that final list. Describe and Open both look names up through Find, and Open hands out a
 * reader that copies from the stored bytes. The index holds positions in the file list, so that
 * list must not change once the pack is made.
 */
#include "platform/pack/memory_pack.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <utility>

#include "platform/dos.h"
#include "platform/machine/dos_names.h"

namespace pc::machine {

PackBytes& PackBytes::operator=(PackBytes&& other) noexcept {
    block_ = std::move(other.block_);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
    return *this;
}

void PackBytes::Reserve(size_t bytes) {
    if (bytes <= capacity_) return;
    // When realloc fails the old block is still valid and still owned here, so the throw leaves
    // the contents as they were.
    char* grown = static_cast<char*>(std::realloc(block_.get(), bytes));
    if (!grown) throw std::bad_alloc();
    (void)block_.release();
    // The old pointer was let go first because realloc has already disposed of it; a plain reset
    // would free it a second time.
    block_.reset(grown);
    capacity_ = bytes;
}

// The source must not lie inside this block, since Reserve may move it.
void PackBytes::Append(const char* bytes, size_t count) {
    Reserve(size_ + count);
    std::memcpy(end(), bytes, count);
    size_ += count;
}

void PackBytes::ShrinkToFit() {
    if (capacity_ == size_) return;
    // Handled apart because realloc to zero bytes may return null, which would look like a
    // failure.
    if (size_ == 0) {
        block_.reset();
    } else if (char* shrunk = static_cast<char*>(std::realloc(block_.get(), size_))) {
        (void)block_.release();
        block_.reset(shrunk);
    } else {
        return;  // the block as it was stays good
    }
    capacity_ = size_;
}

const MemoryPackFile* MemoryPack::Find(std::string_view hostName) const {
    auto found = byHostName.find(std::string(hostName));
    return found == byHostName.end() ? nullptr : &files[found->second];
}

std::shared_ptr<const MemoryPack> MakeMemoryPack(std::vector<MemoryPackFile> files) {
    auto pack = std::make_shared<MemoryPack>();
    // A name is one part of a path, never one that leads elsewhere.
    std::erase_if(files, [](const MemoryPackFile& f) {
        return f.hostName.empty() || f.hostName == "." || f.hostName == ".." ||
               f.hostName.find('/') != std::string::npos || f.hostName.find('\0') != std::string::npos;
    });
    // Stability keeps equal names in the order given, which the next step relies on.
    std::stable_sort(files.begin(), files.end(),
                     [](const MemoryPackFile& a, const MemoryPackFile& b) { return a.hostName < b.hostName; });
    // Of a name given twice the later stands, as an unpacker that writes the files in turn
    // leaves it.
    pack->files.reserve(files.size());
    // Only the last of a run of equal names passes: of a, a, b, the entries at 1 and 2 are kept.
    for (size_t i = 0; i < files.size(); ++i)
        if (i + 1 == files.size() || files[i + 1].hostName != files[i].hostName) pack->files.push_back(std::move(files[i]));
    std::vector<std::string> names;
    names.reserve(pack->files.size());
    for (size_t i = 0; i < pack->files.size(); ++i) {
        pack->byHostName.emplace(pack->files[i].hostName, i);
        names.push_back(pack->files[i].hostName);
    }
    uint64_t aliasProbes = 0;
    pack->view = BuildViewOfNames(std::move(names), aliasProbes);
    return pack;
}

namespace {

// A file of the pack read where its bytes are: nothing is copied, and its size is theirs.
class PackBytesReader final : public PackReader {
public:
    PackBytesReader(std::shared_ptr<const MemoryPack> pack, const PackBytes& bytes) : pack_(std::move(pack)), bytes_(bytes) {}

    int Read(void* buffer, size_t count, size_t& actual) override {
        // The position is tested first because the unsigned subtraction would wrap past the end.
        // With 10 bytes, position 8 and count 5, this gives 2.
        actual = at_ >= bytes_.size() ? 0 : static_cast<size_t>(std::min<uint64_t>(count, bytes_.size() - at_));
        if (actual) std::memcpy(buffer, bytes_.data() + at_, actual);
        at_ += actual;
        return 0;
    }
    int Size(uint64_t& size) override {
        size = bytes_.size();
        return 0;
    }
    // A place past the end reads nothing, as on the host.
    int Seek(uint64_t position) override {
        at_ = position;
        return 0;
    }
    std::optional<FileIdentity> Identity() const override { return std::nullopt; }

private:
    std::shared_ptr<const MemoryPack> pack_;
    // Refers into the pack's file list, valid because pack_ keeps the pack alive.
    const PackBytes& bytes_;
    uint64_t at_ = 0;
};

}  // namespace

std::optional<DosEntry> MemoryPack::Describe(const std::string& hostName) const {
    const MemoryPackFile* file = Find(hostName);
    if (!file) return std::nullopt;
    DosEntry e;
    e.hostName = hostName;
    if (hostName[0] == '.') e.attributes |= attr::kHidden;
    e.attributes |= (file->directory ? attr::kDirectory : attr::kArchive) | attr::kReadOnly;
    // The size field takes 32 bits, so a larger file shows as 4294967295 here while its reader
    // reports the full size.
    e.size = static_cast<uint32_t>(std::min<size_t>(file->bytes.size(), 0xFFFFFFFFu));
    return e;
}

// shared_from_this needs a pack owned by a shared_ptr, as MakeMemoryPack returns it.
int MemoryPack::Open(const std::string& hostName, bool, std::unique_ptr<PackReader>& reader) const {
    const MemoryPackFile* file = Find(hostName);
    if (!file) return dos_error::kFileNotFound;
    if (file->directory) return dos_error::kAccessDenied;
    reader = std::make_unique<PackBytesReader>(shared_from_this(), file->bytes);
    return 0;
}

// Changes are refused without setting the output arguments, so callers must check the result
// first.
int MemoryPack::Create(const std::string&, int&) const { return EROFS; }
int MemoryPack::OpenWhole(const std::string&, int&) const { return EROFS; }
int MemoryPack::CreateBeside(const std::string&, uint64_t&, int&, std::string&) const { return dos_error::kAccessDenied; }
int MemoryPack::Replaceable(const std::string&) const { return dos_error::kAccessDenied; }
int MemoryPack::Rename(const std::string&, const std::string&) const { return EROFS; }
int MemoryPack::Delete(const std::string&) const { return EROFS; }

}  // namespace pc::machine
