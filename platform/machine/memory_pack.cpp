#include "platform/machine/memory_pack.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "platform/machine/dos_names.h"
#include "platform/machine/machine.h"

namespace pc::machine {

PackBytes& PackBytes::operator=(PackBytes&& other) noexcept {
    block_ = std::move(other.block_);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
    return *this;
}

void PackBytes::Reserve(size_t bytes) {
    if (bytes <= capacity_) return;
    char* grown = static_cast<char*>(std::realloc(block_.get(), bytes));
    if (!grown) throw std::bad_alloc();
    (void)block_.release();
    block_.reset(grown);
    capacity_ = bytes;
}

void PackBytes::Append(const char* bytes, size_t count) {
    Reserve(size_ + count);
    std::memcpy(end(), bytes, count);
    size_ += count;
}

void PackBytes::ShrinkToFit() {
    if (capacity_ == size_) return;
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
    std::stable_sort(files.begin(), files.end(),
                     [](const MemoryPackFile& a, const MemoryPackFile& b) { return a.hostName < b.hostName; });
    // Of a name given twice the later stands, as an unpacker that writes the files in turn
    // leaves it.
    pack->files.reserve(files.size());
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

const MemoryPack* ShownMemoryPack() {
    // The directory services may be asked before any machine exists (tools, the fuzzers' own
    // checks): then there is no pack.
    return theMachine ? theMachine->config.pack.get() : nullptr;
}

}  // namespace pc::machine
