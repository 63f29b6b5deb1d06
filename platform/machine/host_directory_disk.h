// The host's current directory as the disk of the DOS file services. Only regular files are
// opened, without blocking on a pipe, and every descriptor is opened close-on-exec, so that an
// outside program gets none of ours.
#pragma once
#include <cstdio>
#include <memory>
#include <string>

#include "platform/machine/pack_disk.h"

namespace pc::machine {

class HostDirectoryDisk final : public PackDisk {
public:
    std::shared_ptr<const DirectoryView> View() const override;
    std::optional<DosEntry> Describe(const std::string& hostName) const override;
    int Open(const std::string& hostName, bool noFollow, std::unique_ptr<PackReader>& reader) const override;
    bool IsLink(const std::string& hostName) const override;
    std::optional<FileIdentity> IdentityOf(const std::string& hostName) const override;
    int Create(const std::string& hostName, int& fd) const override;
    int OpenWhole(const std::string& hostName, int& fd) const override;
    int CreateBeside(const std::string& hostName, uint64_t& serial, int& fd, std::string& staged) const override;
    int Replaceable(const std::string& hostName) const override;
    int Rename(const std::string& from, const std::string& to) const override;
    int Delete(const std::string& hostName) const override;
    std::optional<std::string> ProgramPath(const std::string& hostName) const override;
};

// The one host directory disk: the current directory of the process.
const HostDirectoryDisk& HostDirectory();

// Opens a regular file of the host at a path for reading (a private scratch file, which is no
// name of the disk). 0 or a DOS error.
int OpenHostFile(const std::string& path, bool noFollow, std::unique_ptr<PackReader>& reader);

// Which file an open descriptor is.
std::optional<FileIdentity> IdentityOfDescriptor(int fd);

// A stream over a descriptor; the descriptor is closed when there can be none. 0 or a DOS error.
int StreamOf(int fd, const char* mode, FILE*& fp);

}  // namespace pc::machine
