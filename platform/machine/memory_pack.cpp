#include "platform/machine/memory_pack.h"

#include <algorithm>

#include "platform/machine/dos_names.h"
#include "platform/machine/machine.h"

namespace pc::machine {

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
    auto last = std::unique(files.begin(), files.end(),
                            [](const MemoryPackFile& a, const MemoryPackFile& b) { return a.hostName == b.hostName; });
    files.erase(last, files.end());
    pack->files = std::move(files);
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
