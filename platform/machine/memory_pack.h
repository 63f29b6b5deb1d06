// A pack held in memory: the files of an archive, which the DOS file services show in place
// of the current directory. It is read-only, and nothing in it can be run: none of it is ever
// a file of the host.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace pc::machine {

struct DirectoryView;

struct MemoryPackFile {
    std::string hostName;  // the name as the archive gave it, one part of a path
    bool directory = false;
    std::string bytes;     // a file's contents; nothing for a directory
};

struct MemoryPack {
    std::vector<MemoryPackFile> files;  // in name order, each name once
    std::unordered_map<std::string, size_t> byHostName;
    std::shared_ptr<const DirectoryView> view;  // the DOS names, made once: the pack never changes

    const MemoryPackFile* Find(std::string_view hostName) const;
};

// The pack of these files (the first of a name is kept), with its DOS view.
std::shared_ptr<const MemoryPack> MakeMemoryPack(std::vector<MemoryPackFile> files);

// The pack of the machine that runs, if it has one.
const MemoryPack* ShownMemoryPack();

}  // namespace pc::machine
