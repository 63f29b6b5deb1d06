// The disk the DOS file services stand on: the host's current directory, or a pack held in
// memory. The services keep their own rules above it (scratch files and their locks, the
// private files, the installed data, injected faults, the run-time error record); a disk only
// reaches its files. A read-only disk refuses what would change it with EROFS.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/machine/dos_names.h"

namespace pc::machine {

// The DOS error of a host's errno.
int ErrnoToDos(int e);

// A name held by something that is not a regular file (a pipe, a device, a socket, a
// directory): what the creates give for it, besides 0 and the host's errno.
constexpr int kNotAFile = -1;

// Which file a name is, to tell whether it is still the one a lock is on.
struct FileIdentity {
    uint64_t device = 0, inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

// A file of the disk open for reading, from where it stands. Each gives 0 or a DOS error.
class PackReader {
public:
    virtual ~PackReader() = default;
    // Up to count bytes; fewer only at the file's end.
    virtual int Read(void* buffer, size_t count, size_t& actual) = 0;
    virtual int Size(uint64_t& size) = 0;
    virtual int Seek(uint64_t position) = 0;
    // Which file was opened; none for a file that is no host file.
    virtual std::optional<FileIdentity> Identity() const = 0;
};

class PackDisk {
public:
    virtual ~PackDisk() = default;

    // The names as DOS sees them now.
    virtual std::shared_ptr<const DirectoryView> View() const = 0;
    // A name's attributes and size as the file is now; none unless it is a file or a directory.
    virtual std::optional<DosEntry> Describe(const std::string& hostName) const = 0;
    // Opens a regular file for reading; a link is followed unless noFollow. 0 or a DOS error.
    virtual int Open(const std::string& hostName, bool noFollow, std::unique_ptr<PackReader>& reader) const = 0;

    // Whether the name is a link: a create replaces the link itself, not its target.
    virtual bool IsLink(const std::string& hostName) const = 0;
    // Which file the name is now, a link not followed; none when it is missing.
    virtual std::optional<FileIdentity> IdentityOf(const std::string& hostName) const = 0;
    // Creates a fresh, empty regular file for writing, never through a link. 0, errno or kNotAFile.
    virtual int Create(const std::string& hostName, int& fd) const = 0;
    // Opens the regular file of the name for reading and writing without emptying it, made
    // when it is missing, never through a link. 0, errno or kNotAFile.
    virtual int OpenWhole(const std::string& hostName, int& fd) const = 0;
    // A fresh file for writing beside the name, under a hidden name of its own (numbered from
    // serial) on the same file system. 0 or a DOS error.
    virtual int CreateBeside(const std::string& hostName, uint64_t& serial, int& fd, std::string& staged) const = 0;
    // Whether the file of the name may be replaced (there may be none). 0 or a DOS error.
    virtual int Replaceable(const std::string& hostName) const = 0;
    // 0 or errno.
    virtual int Rename(const std::string& from, const std::string& to) const = 0;
    virtual int Delete(const std::string& hostName) const = 0;
    // The path that starts the program of the name, when it may run.
    virtual std::optional<std::string> ProgramPath(const std::string& hostName) const = 0;
};

// The disk of the machine that runs: its pack, else the current directory. There may be no
// machine yet (tools, the fuzzers' own checks): then it is the current directory.
const PackDisk& TheDisk();

}  // namespace pc::machine
