#include "platform/machine/host_directory_disk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/dos.h"

namespace pc::machine {

namespace {

// Keeps an opened descriptor only when it is a regular file, blocking again; closes it
// otherwise. (It is opened without blocking: a named pipe would hold the open until a writer
// came.)
bool KeepIfRegular(int fd) {
    struct stat st {};
    int flags = -1;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (flags = fcntl(fd, F_GETFL)) < 0 ||
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        close(fd);
        return false;
    }
    return true;
}

FileIdentity IdentityOfStatus(const struct stat& st) {
    return FileIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

// A host file read through a stream: its size from its descriptor.
class HostFileReader final : public PackReader {
public:
    explicit HostFileReader(FILE* fp) : fp_(fp) {}
    ~HostFileReader() override { std::fclose(fp_); }
    HostFileReader(const HostFileReader&) = delete;
    HostFileReader& operator=(const HostFileReader&) = delete;

    int Read(void* buffer, size_t count, size_t& actual) override {
        actual = std::fread(buffer, 1, count, fp_);
        return actual < count && std::ferror(fp_) ? dos_error::kDiskRead : 0;
    }
    int Size(uint64_t& size) override {
        struct stat st {};
        if (fstat(fileno(fp_), &st) != 0) return dos_error::kDiskRead;
        size = static_cast<uint64_t>(st.st_size);
        return 0;
    }
    int Seek(uint64_t position) override {
        if (position > static_cast<uint64_t>(INT64_MAX)) return dos_error::kSeek;
        return fseeko(fp_, static_cast<off_t>(position), SEEK_SET) == 0 ? 0 : dos_error::kSeek;
    }
    std::optional<FileIdentity> Identity() const override { return IdentityOfDescriptor(fileno(fp_)); }

private:
    FILE* fp_;
};

// Removes a link of the name (its target left alone), a hard link as well as a symbolic one
// (a file of several names: writing it would write the others), refuses anything else that is
// no regular file. 0, errno or kNotAFile.
int ClearForCreate(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return 0;
    if (S_ISLNK(st.st_mode) || (S_ISREG(st.st_mode) && st.st_nlink > 1)) return unlink(path.c_str()) == 0 ? 0 : errno;
    return S_ISREG(st.st_mode) ? 0 : kNotAFile;
}

// Opens a regular file for writing with these flags, never through a link.
int OpenForWriting(const std::string& path, int flags, int& fd) {
    if (int e = ClearForCreate(path)) return e;
    fd = open(path.c_str(), flags | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) return errno == ELOOP ? kNotAFile : errno;  // ELOOP: a link came in between
    if (!KeepIfRegular(fd)) return kNotAFile;
    return 0;
}

}  // namespace

int ErrnoToDos(int e) {
    switch (e) {
        case ENOENT: return dos_error::kFileNotFound;
        case ENOTDIR: return dos_error::kPathNotFound;
        case EMFILE:
        case ENFILE: return dos_error::kTooManyFiles;
        default: return dos_error::kAccessDenied;
    }
}

std::optional<FileIdentity> IdentityOfDescriptor(int fd) {
    struct stat st {};
    if (fstat(fd, &st) != 0) return std::nullopt;
    return IdentityOfStatus(st);
}

int StreamOf(int fd, const char* mode, FILE*& fp) {
    fp = fdopen(fd, mode);
    if (fp) return 0;
    int e = errno;
    close(fd);
    return ErrnoToDos(e);
}

int OpenHostFile(const std::string& path, bool noFollow, std::unique_ptr<PackReader>& reader) {
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | (noFollow ? O_NOFOLLOW : 0));
    if (fd < 0) return ErrnoToDos(errno);
    if (!KeepIfRegular(fd)) return dos_error::kAccessDenied;
    FILE* fp = nullptr;
    if (int error = StreamOf(fd, "rb", fp)) return error;
    reader = std::make_unique<HostFileReader>(fp);
    return 0;
}

const HostDirectoryDisk& HostDirectory() {
    static const HostDirectoryDisk disk;
    return disk;
}

std::shared_ptr<const DirectoryView> HostDirectoryDisk::View() const { return HostDirectoryView(); }

std::optional<DosEntry> HostDirectoryDisk::Describe(const std::string& hostName) const {
    // Links are followed, as DOS would see their targets; no devices, pipes or sockets.
    struct stat st {};
    if (stat(hostName.c_str(), &st) != 0) return std::nullopt;
    bool isDir = S_ISDIR(st.st_mode);
    if (!isDir && !S_ISREG(st.st_mode)) return std::nullopt;
    DosEntry e;
    e.hostName = hostName;
    if (hostName[0] == '.') e.attributes |= attr::kHidden;
    e.attributes |= isDir ? attr::kDirectory : attr::kArchive;
    if (access(hostName.c_str(), W_OK) != 0) e.attributes |= attr::kReadOnly;
    e.size = static_cast<uint32_t>(std::min<long long>(st.st_size, 0xFFFFFFFFLL));
    return e;
}

int HostDirectoryDisk::Open(const std::string& hostName, bool noFollow, std::unique_ptr<PackReader>& reader) const {
    return OpenHostFile(hostName, noFollow, reader);
}

bool HostDirectoryDisk::IsLink(const std::string& hostName) const {
    struct stat st {};
    return lstat(hostName.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

std::optional<FileIdentity> HostDirectoryDisk::IdentityOf(const std::string& hostName) const {
    struct stat st {};
    if (lstat(hostName.c_str(), &st) != 0) return std::nullopt;
    return IdentityOfStatus(st);
}

int HostDirectoryDisk::Create(const std::string& hostName, int& fd) const {
    return OpenForWriting(hostName, O_WRONLY | O_TRUNC, fd);
}

int HostDirectoryDisk::OpenWhole(const std::string& hostName, int& fd) const {
    return OpenForWriting(hostName, O_RDWR, fd);
}

int HostDirectoryDisk::CreateBeside(const std::string& hostName, uint64_t& serial, int& fd, std::string& staged) const {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = "." + hostName + "." + std::to_string(getpid()) + "." + std::to_string(++serial);
        fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) return ErrnoToDos(errno);
        staged = name;
        return 0;
    }
    return dos_error::kAccessDenied;
}

int HostDirectoryDisk::Replaceable(const std::string& hostName) const {
    // A regular file or a link (the link itself is replaced, its target left alone), not one
    // that is read-only or anything else.
    struct stat st {};
    if (lstat(hostName.c_str(), &st) != 0) return errno == ENOENT ? 0 : ErrnoToDos(errno);
    if (S_ISLNK(st.st_mode)) return 0;
    if (!S_ISREG(st.st_mode)) return dos_error::kAccessDenied;
    if (access(hostName.c_str(), W_OK) != 0) return dos_error::kAccessDenied;
    return 0;
}

int HostDirectoryDisk::Rename(const std::string& from, const std::string& to) const {
    return rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int HostDirectoryDisk::Delete(const std::string& hostName) const {
    return unlink(hostName.c_str()) == 0 ? 0 : errno;
}

std::optional<std::string> HostDirectoryDisk::ProgramPath(const std::string& hostName) const {
    std::string path = "./" + hostName;
    if (access(path.c_str(), X_OK) != 0) return std::nullopt;
    return path;
}

}  // namespace pc::machine
