// DOS file services: directory search, text files, block reads, delete, the date and running
// a program. Failures the program does not test itself end it with the run-time error report.
// Every descriptor is opened close-on-exec, so that the outside program gets none of ours.
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/dos.h"
#include "platform/machine/dos_names.h"
#include "platform/machine/machine.h"
#include "platform/machine/memory_pack.h"
#include "platform/program.h"

extern char** environ;

namespace pc {

using namespace pc::machine;

namespace {

int ErrnoToDos(int e) {
    switch (e) {
        case ENOENT: return dos_error::kFileNotFound;
        case ENOTDIR: return dos_error::kPathNotFound;
        case EMFILE:
        case ENFILE: return dos_error::kTooManyFiles;
        default: return dos_error::kAccessDenied;
    }
}

void LogFile(std::string_view what, std::string_view name, int error) {
    std::string details = std::string(what) + " " + std::string(name);
    if (error) details += " error " + std::to_string(error);
    LogEvent("file", details);
    TheMachine().files.lastFailure = FileFailure{std::string(what), std::string(name), error};
}

// Counts an operation of the kind; gives the DOS error it is to fail with when a test or pcrun
// asked for this one to fail (the usual error of the kind unless another was asked for), else 0.
int InjectedFault(FileOp op, int usualError) {
    Machine& m = TheMachine();
    auto kind = static_cast<size_t>(op);
    uint64_t n = ++m.files.faultCounts.done[kind];
    const FileFaults& faults = m.config.fileFaults;
    if (faults.failNth[kind] == 0 || n != faults.failNth[kind]) return 0;
    return faults.error[kind] ? faults.error[kind] : usualError;
}

// How many of count bytes still fit on a disk that fills up after the configured number of
// bytes; all of them when there is no such limit.
size_t BytesThatFit(size_t count) {
    Machine& m = TheMachine();
    int64_t limit = m.config.fileFaults.diskFullAfterBytes;
    if (limit < 0) return count;
    uint64_t written = m.files.faultCounts.bytesWritten;
    uint64_t room = written >= static_cast<uint64_t>(limit) ? 0 : static_cast<uint64_t>(limit) - written;
    return static_cast<size_t>(std::min<uint64_t>(count, room));
}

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

int StreamOf(int fd, const char* mode, FILE*& fp) {
    fp = fdopen(fd, mode);
    if (fp) return 0;
    int e = errno;
    close(fd);
    return ErrnoToDos(e);
}

// Opens a regular file for reading; anything else at that path is refused.
int OpenRegularForReading(const std::string& path, int extraFlags, FILE*& fp) {
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | extraFlags);
    if (fd < 0) return ErrnoToDos(errno);
    if (!KeepIfRegular(fd)) return dos_error::kAccessDenied;
    return StreamOf(fd, "rb", fp);
}

// A file of the pack in memory as a read-only stream over its bytes.
int OpenInPack(const MemoryPack& pack, const std::string& hostName, FILE*& fp) {
    const MemoryPackFile* file = pack.Find(hostName);
    if (!file) return dos_error::kFileNotFound;
    if (file->directory) return dos_error::kAccessDenied;
    // Opened for reading only: the stream never writes to the bytes it is handed.
    fp = fmemopen(const_cast<char*>(file->bytes.data()), file->bytes.size(), "rb");
    return fp ? 0 : ErrnoToDos(errno);
}

// Where a scratch file that the directory refused lives instead, if it does.
const std::string* ScratchPath(std::string_view dosName) {
    auto& files = TheMachine().files.scratchFiles;
    auto found = files.find(std::string(dosName));
    return found == files.end() ? nullptr : &found->second;
}

void DropScratch(std::string_view dosName) {
    auto& files = TheMachine().files.scratchFiles;
    auto found = files.find(std::string(dosName));
    if (found == files.end()) return;
    unlink(found->second.c_str());
    files.erase(found);
}

// The lock this run holds on a scratch file of the current directory, if it holds one.
DosFiles::LockedScratch* LockOf(std::string_view dosName) {
    auto& locks = TheMachine().files.lockedScratch;
    auto found = locks.find(std::string(dosName));
    return found == locks.end() ? nullptr : &found->second;
}

bool SameFile(const struct stat& st, const DosFiles::LockedScratch& lock) {
    return static_cast<uint64_t>(st.st_dev) == lock.device && static_cast<uint64_t>(st.st_ino) == lock.inode;
}

// Whether the name in the current directory is still the file the lock is on.
bool StillLocked(const std::string& host, const DosFiles::LockedScratch& lock) {
    struct stat st {};
    return lstat(host.c_str(), &st) == 0 && SameFile(st, lock);
}

void ReleaseLock(std::string_view dosName) {
    auto& locks = TheMachine().files.lockedScratch;
    auto found = locks.find(std::string(dosName));
    if (found == locks.end()) return;
    close(found->second.fd);
    locks.erase(found);
}

// Opens an existing file of the current directory for reading, by its DOS name.
int OpenForReading(std::string_view name, FILE*& fp, std::string& dosName) {
    dosName = CanonicalDosName(name);
    if (dosName.empty()) return dos_error::kPathNotFound;
    if (int injected = InjectedFault(FileOp::Open, dos_error::kFileNotFound)) return injected;
    if (const std::string* scratch = ScratchPath(dosName)) return OpenRegularForReading(*scratch, O_NOFOLLOW, fp);
    auto entry = FindEntry(dosName);
    if (!entry) return dos_error::kFileNotFound;
    if (entry->attributes & attr::kDirectory) return dos_error::kAccessDenied;
    if (const MemoryPack* pack = ShownMemoryPack()) return OpenInPack(*pack, entry->hostName, fp);
    if (const DosFiles::LockedScratch* lock = LockOf(dosName)) {
        // Our locked file, or nothing: a file put in its place is not ours to read.
        if (int error = OpenRegularForReading(entry->hostName, O_NOFOLLOW, fp)) return error;
        struct stat st {};
        if (fstat(fileno(fp), &st) == 0 && SameFile(st, *lock)) return 0;
        std::fclose(fp);
        fp = nullptr;
        return dos_error::kFileNotFound;
    }
    return OpenRegularForReading(entry->hostName, 0, fp);
}

// A name held by something that is not a regular file (a pipe, a device, a socket, a
// directory): the create is refused with access denied.
constexpr int kNotAFile = -1;

// Creates a fresh, empty regular file, never through a link: a link of that name is removed
// first and its target left alone. Gives 0, the host's errno or kNotAFile.
int CreateRegular(const std::string& path, int& fd) {
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0) {
        if (S_ISLNK(st.st_mode)) {
            if (unlink(path.c_str()) != 0) return errno;
        } else if (!S_ISREG(st.st_mode)) {
            return kNotAFile;
        }
    }
    fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) return errno == ELOOP ? kNotAFile : errno;  // ELOOP: a link came in between
    if (!KeepIfRegular(fd)) return kNotAFile;
    return 0;
}

// The directory refuses new files, as opposed to a file being in the way.
bool DirectoryRefuses(int e) { return e == EROFS || e == EACCES || e == EPERM; }

// Another process holds the lock on a scratch file (or the file system takes no locks).
constexpr int kLockHeld = -2;

// Takes a scratch file of the current directory for this run: opened without emptying it (it
// may be another program's, whole and in use), locked exclusively without waiting, checked to
// be still the file of the name (an end that deleted it may have come between the open and
// the lock), and only then emptied. The descriptor keeps the lock. Gives 0, the host's errno,
// kNotAFile or kLockHeld.
int TakeScratch(const std::string& path, int& fd) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        struct stat st {};
        if (lstat(path.c_str(), &st) == 0) {
            if (S_ISLNK(st.st_mode)) {
                if (unlink(path.c_str()) != 0) return errno;
            } else if (!S_ISREG(st.st_mode)) {
                return kNotAFile;
            }
        }
        fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
        if (fd < 0) return errno == ELOOP ? kNotAFile : errno;
        if (!KeepIfRegular(fd)) return kNotAFile;
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            close(fd);
            return kLockHeld;
        }
        struct stat held {}, named {};
        if (fstat(fd, &held) == 0 && lstat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
            held.st_ino == named.st_ino) {
            if (ftruncate(fd, 0) == 0) return 0;
            int e = errno;
            close(fd);
            return e;
        }
        close(fd);
    }
    return kLockHeld;
}

// Empties the locked scratch file for a new writing and gives a descriptor of its own for it.
int RewriteLocked(const DosFiles::LockedScratch& lock, int& fd) {
    if (ftruncate(lock.fd, 0) != 0 || lseek(lock.fd, 0, SEEK_SET) != 0) return errno;
    fd = fcntl(lock.fd, F_DUPFD_CLOEXEC, 0);
    return fd < 0 ? errno : 0;
}

// Whether the current directory is among the program's own installed data, after links.
bool AmongInstalledData() {
    std::string own = TheMachine().config.ownDataDirectory;
    if (own.empty()) {
        char exe[PATH_MAX];
        ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
        if (n <= 0) return false;
        own.assign(exe, static_cast<size_t>(n));
        own = own.substr(0, own.rfind('/') + 1) + INSTALLED_DATA_FROM_PROGRAM;
    }
    char ownReal[PATH_MAX], here[PATH_MAX];
    if (!realpath(own.c_str(), ownReal) || !realpath(".", here)) return false;
    std::string a = ownReal, b = here;
    if (a == "/") return true;
    return b == a || (b.size() > a.size() && b.compare(0, a.size(), a) == 0 && b[a.size()] == '/');
}

// A private file of the user's for a scratch file the directory refused: created exclusively,
// mode 0600, in the runtime directory, else the temporary directory.
int CreatePrivate(const std::string& dosName, int& fd, std::string& path) {
    // A plain array: GCC 12 with ThreadSanitizer warns falsely about freeing a vector here.
    const char* places[3] = {};
    size_t count = 0;
    for (const char* variable : {"XDG_RUNTIME_DIR", "TMPDIR"})
        if (const char* value = std::getenv(variable); value && value[0] == '/') places[count++] = value;
    places[count++] = "/tmp";
    int error = ENOENT;
    for (size_t i = 0; i < count; ++i) {
        std::string candidate = std::string(places[i]) + "/dos-" + dosName + "-XXXXXX";
        fd = mkostemp(candidate.data(), O_CLOEXEC);
        if (fd >= 0) {
            path = candidate;
            return 0;
        }
        error = errno;
    }
    return error;
}

// Removes what is left of the private scratch files and lets go of the locks; a locked file
// left in the directory is the program's own to delete.
void RemoveScratchFiles() {
    auto& files = TheMachine().files.scratchFiles;
    for (auto& [dosName, path] : files) unlink(path.c_str());
    files.clear();
    auto& locks = TheMachine().files.lockedScratch;
    for (auto& [dosName, lock] : locks) close(lock.fd);
    locks.clear();
}

void ArrangeScratchCleanup() {
    Machine& m = TheMachine();
    if (m.files.scratchCleanupArranged) return;
    m.files.scratchCleanupArranged = true;
    AddExitAction(&RemoveScratchFiles);
}

// The host name a created file gets: the existing file (or link) of that DOS name, or the
// name in capitals. A name DOS could not hold (too long, a blank inside, a character outside
// its set) is refused, as DOS refuses it: the file would only be seen under an alias, and
// the name it was created by would not open it. A new name is made only in ASCII: a name
// with characters of the page's upper half opens and rewrites a file that has it, but names
// no new host file.
int HostNameForCreate(std::string_view name, std::string& host, std::string& dosName) {
    dosName = CanonicalDosName(name);
    if (dosName.empty() || !IsDosName(dosName)) return dos_error::kPathNotFound;
    if (auto entry = FindEntry(dosName)) {
        struct stat st {};
        bool link = !ShownMemoryPack() && lstat(entry->hostName.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
        if ((entry->attributes & attr::kDirectory) && !link) return dos_error::kAccessDenied;
        host = entry->hostName;
    } else if (std::any_of(dosName.begin(), dosName.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
        return dos_error::kPathNotFound;
    } else {
        host = dosName;
    }
    return 0;
}

}  // namespace

// --- directory search -------------------------------------------------------------------------

struct SearchRec::State {
    std::shared_ptr<const DirectoryView> view;  // the names as they were at FindFirst
    size_t next = 0;
    std::string pattern;
    uint8_t mask = 0;
};

namespace {
int NextMatch(SearchRec& rec) {
    SearchRec::State& s = *rec.state;
    if (!s.view) return dos_error::kNoMoreFiles;
    constexpr uint8_t kSpecial = attr::kHidden | attr::kSystem | attr::kDirectory;
    while (s.next < s.view->names.size()) {
        const DosName& name = s.view->names[s.next++];
        if (!MatchesPattern(name.dosName, s.pattern)) continue;
        auto e = Describe(name);
        if (!e || ((e->attributes & kSpecial) & ~s.mask)) continue;
        rec.name = e->dosName;
        rec.attributes = e->attributes;
        rec.size = e->size;
        return 0;
    }
    return dos_error::kNoMoreFiles;
}
}  // namespace

int FindFirst(std::string_view pattern, uint8_t attrMask, SearchRec& rec) {
    rec.state = std::make_shared<SearchRec::State>();
    if (pattern.find_first_of("/\\:") != std::string_view::npos) return dos_error::kPathNotFound;
    rec.state->pattern = std::string(pattern);
    rec.state->mask = attrMask;
    if (attrMask != attr::kVolumeLabel) rec.state->view = CurrentDirectoryView();
    return NextMatch(rec);
}

int FindNext(SearchRec& rec) {
    if (!rec.state) return dos_error::kNoMoreFiles;
    return NextMatch(rec);
}

// --- text files --------------------------------------------------------------------------------

struct TextFile::Impl {
    FILE* fp = nullptr;
    bool writing = false;
    std::vector<uint8_t> buffer = std::vector<uint8_t>(64 * 1024);
    size_t pos = 0, len = 0;
    bool atEnd = false;
    // A file written beside its name (TryRewriteWhole): where it is written, and the name its
    // close puts it under. Dropped unless it was put in place.
    std::string stagedName, finalName;
    std::string dosName;  // for the log

    // The next byte without taking it, or -1 at the physical end.
    int Peek() {
        if (pos < len) return buffer[pos];
        if (atEnd || !fp) return -1;
        int error = InjectedFault(FileOp::Read, dos_error::kDiskRead);
        len = error ? 0 : std::fread(buffer.data(), 1, buffer.size(), fp);
        pos = 0;
        if (len == 0) {
            if (!error && std::ferror(fp)) error = dos_error::kDiskRead;
            if (error) {
                LogFile("read", dosName, error);
                RunError(error);
            }
            atEnd = true;
            return -1;
        }
        return buffer[0];
    }
};

TextFile::TextFile() : impl(std::make_unique<Impl>()) {}
TextFile::~TextFile() {
    if (!impl) return;
    if (impl->fp) std::fclose(impl->fp);
    if (!impl->stagedName.empty()) unlink(impl->stagedName.c_str());  // never put in place
}
TextFile::TextFile(TextFile&&) noexcept = default;
TextFile& TextFile::operator=(TextFile&&) noexcept = default;

namespace {
int CloseFile(TextFile& f);

int Create(TextFile& f, std::string_view name, bool privateIfRefused) {
    if (f.impl->fp) CloseFile(f);
    *f.impl = TextFile::Impl{};
    f.impl->writing = true;
    std::string host, dosName;
    int error = HostNameForCreate(name, host, dosName);
    if (!error) error = InjectedFault(FileOp::Create, dos_error::kAccessDenied);
    f.impl->dosName = dosName;
    bool isPrivate = false;
    if (!error) {
        DropScratch(dosName);  // a new file of the name replaces an earlier private one
        int fd = -1, e = 0;
        if (ShownMemoryPack()) {
            e = EROFS;  // a pack in memory is a read-only disk: the host is never asked
        } else if (!privateIfRefused) {
            e = CreateRegular(host, fd);
        } else if (const DosFiles::LockedScratch* lock = LockOf(dosName); lock && StillLocked(host, *lock)) {
            e = RewriteLocked(*lock, fd);
        } else if (AmongInstalledData()) {
            ReleaseLock(dosName);
            e = EROFS;  // the program's installed files gather nothing of a run
        } else {
            // A scratch file of the directory is one run's alone: held under a lock for the
            // whole run, through every new writing, so that two runs never share it.
            ReleaseLock(dosName);
            e = TakeScratch(host, fd);
            if (e == 0) {
                struct stat st {};
                fstat(fd, &st);
                TheMachine().files.lockedScratch[dosName] = {fd, static_cast<uint64_t>(st.st_dev),
                                                             static_cast<uint64_t>(st.st_ino)};
                ArrangeScratchCleanup();
                e = RewriteLocked(TheMachine().files.lockedScratch[dosName], fd);
            }
        }
        std::string path;
        if (e != 0 && privateIfRefused && (DirectoryRefuses(e) || e == kLockHeld) &&
            CreatePrivate(dosName, fd, path) == 0) {
            e = 0;
            isPrivate = true;
            TheMachine().files.scratchFiles[dosName] = path;
            ArrangeScratchCleanup();
        }
        if (e == kLockHeld) e = EACCES;  // no private place either
        if (e == kNotAFile) error = dos_error::kAccessDenied;
        else if (e != 0) error = ErrnoToDos(e);
        else error = StreamOf(fd, "wb", f.impl->fp);
        DirectoryChanged();
    }
    LogFile(isPrivate ? "create private" : "create", dosName.empty() ? name : dosName, error);
    return error;
}
}  // namespace

int TryRewrite(TextFile& f, std::string_view name) { return Create(f, name, false); }
int TryRewriteScratch(TextFile& f, std::string_view name) { return Create(f, name, true); }

int TryReset(TextFile& f, std::string_view name) {
    if (f.impl->fp) CloseFile(f);
    *f.impl = TextFile::Impl{};
    std::string dosName;
    int error = OpenForReading(name, f.impl->fp, dosName);
    f.impl->dosName = dosName;
    LogFile("open", dosName.empty() ? name : dosName, error);
    return error;
}

void Rewrite(TextFile& f, std::string_view name) {
    if (int e = TryRewrite(f, name)) RunError(e);
}

void RewriteScratch(TextFile& f, std::string_view name) {
    if (int e = TryRewriteScratch(f, name)) RunError(e);
}

void Reset(TextFile& f, std::string_view name) {
    if (int e = TryReset(f, name)) RunError(e);
}

namespace {

// One write: on a disk that fills up, what fits goes and the write fails.
int Put(TextFile& f, std::string_view text) {
    TextFile::Impl& out = *f.impl;
    if (!out.fp) return dos_error::kFileNotOpen;
    if (!out.writing) return dos_error::kNotOpenForOutput;
    int error = InjectedFault(FileOp::Write, dos_error::kDiskWrite);
    if (!error) {
        size_t fits = BytesThatFit(text.size());
        size_t put = std::fwrite(text.data(), 1, fits, out.fp);
        TheMachine().files.faultCounts.bytesWritten += put;
        if (put != text.size()) error = dos_error::kDiskWrite;
    }
    if (error) LogFile("write", out.dosName, error);
    return error;
}

}  // namespace

void WriteText(TextFile& f, std::string_view text) {
    if (int e = Put(f, text)) RunError(e);
}

void WriteLine(TextFile& f, std::string_view text) {
    std::string line;
    line.reserve(text.size() + 2);
    line.append(text).append("\r\n");
    WriteText(f, line);
}

// --- text files put in place whole -----------------------------------------------------------------

namespace {

// The earlier file of the name may be replaced when it is a regular file or a link (the link
// itself is replaced, its target left alone), not when it is read-only or anything else.
int Replaceable(const std::string& host) {
    struct stat st {};
    if (lstat(host.c_str(), &st) != 0) return errno == ENOENT ? 0 : ErrnoToDos(errno);
    if (S_ISLNK(st.st_mode)) return 0;
    if (!S_ISREG(st.st_mode)) return dos_error::kAccessDenied;
    if (access(host.c_str(), W_OK) != 0) return dos_error::kAccessDenied;
    return 0;
}

// A fresh regular file beside host, under a hidden name of its own in the current directory,
// so that the rename which puts it in place stays on one file system.
int CreateBeside(const std::string& host, TextFile::Impl& file) {
    uint64_t& serial = TheMachine().files.stagedFiles;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string staged = "." + host + "." + std::to_string(getpid()) + "." + std::to_string(++serial);
        int fd = open(staged.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) return ErrnoToDos(errno);
        file.stagedName = staged;
        if (int error = StreamOf(fd, "wb", file.fp)) {
            unlink(staged.c_str());
            file.stagedName.clear();
            return error;
        }
        return 0;
    }
    return dos_error::kAccessDenied;
}

}  // namespace

int TryRewriteWhole(TextFile& f, std::string_view name) {
    if (f.impl->fp) CloseFile(f);
    *f.impl = TextFile::Impl{};
    f.impl->writing = true;
    std::string host, dosName;
    int error = HostNameForCreate(name, host, dosName);
    if (!error) error = InjectedFault(FileOp::Create, dos_error::kAccessDenied);
    f.impl->dosName = dosName;
    if (!error && ShownMemoryPack()) error = dos_error::kAccessDenied;  // a read-only pack
    if (!error) error = Replaceable(host);
    if (!error) error = CreateBeside(host, *f.impl);
    if (!error) f.impl->finalName = host;
    LogFile("create", dosName.empty() ? name : dosName, error);
    return error;
}

int TryWriteText(TextFile& f, std::string_view text) { return Put(f, text); }

void Discard(TextFile& f) {
    if (f.impl->fp) std::fclose(f.impl->fp);
    f.impl->fp = nullptr;
    if (!f.impl->stagedName.empty()) unlink(f.impl->stagedName.c_str());
    f.impl->stagedName.clear();
}

namespace {

// Writes out and closes the staged file, then renames it over its name; on any failure it is
// removed and the earlier file stays as it was. The data reach the disk before the rename, so
// that no crash leaves an empty file under the name.
int PutInPlace(TextFile::Impl& file) {
    bool failed = std::ferror(file.fp) != 0;
    if (std::fflush(file.fp) != 0 || fsync(fileno(file.fp)) != 0) failed = true;
    if (std::fclose(file.fp) != 0) failed = true;
    file.fp = nullptr;
    int error = failed ? dos_error::kDiskWrite : 0;
    if (!error && rename(file.stagedName.c_str(), file.finalName.c_str()) != 0) error = ErrnoToDos(errno);
    if (error) unlink(file.stagedName.c_str());
    file.stagedName.clear();
    return error;
}

}  // namespace

namespace {
TextFile::Impl& Input(TextFile& f) {
    CheckEnd(TheMachine());
    if (!f.impl->fp) RunError(dos_error::kFileNotOpen);
    if (f.impl->writing) RunError(dos_error::kNotOpenForInput);
    return *f.impl;
}
}  // namespace

std::string ReadPiece(TextFile& f, size_t maxCount) {
    TextFile::Impl& in = Input(f);
    std::string piece;
    while (piece.size() < maxCount && in.Peek() >= 0) {
        // The run of ordinary bytes in the buffer goes over in one append; memchr finds the
        // first CR, then the first Ctrl-Z before it, many bytes at a time.
        const uint8_t* start = in.buffer.data() + in.pos;
        size_t count = std::min(in.len - in.pos, maxCount - piece.size());
        const void* stop = std::memchr(start, 13, count);
        size_t run = stop ? static_cast<size_t>(static_cast<const uint8_t*>(stop) - start) : count;
        if (const void* mark = std::memchr(start, kTextEndMark, run)) {
            run = static_cast<size_t>(static_cast<const uint8_t*>(mark) - start);
            stop = mark;
        }
        piece.append(reinterpret_cast<const char*>(start), run);
        in.pos += run;
        if (stop) break;  // before a CR or a Ctrl-Z
    }
    return piece;
}

void SkipLine(TextFile& f) {
    TextFile::Impl& in = Input(f);
    for (;;) {
        int c = in.Peek();
        if (c < 0 || c == kTextEndMark) return;
        ++in.pos;
        if (c == 13) {
            if (in.Peek() == 10) ++in.pos;
            return;
        }
    }
}

std::string ReadLine(TextFile& f) {
    std::string line = ReadPiece(f);
    SkipLine(f);
    return line;
}

bool Eof(TextFile& f) {
    int c = Input(f).Peek();
    return c < 0 || c == kTextEndMark;
}

bool Eoln(TextFile& f) {
    int c = Input(f).Peek();
    return c < 0 || c == 13 || c == kTextEndMark;
}

namespace {
int CloseFile(TextFile& f) {
    if (!f.impl->stagedName.empty()) return PutInPlace(*f.impl);
    bool failed = std::ferror(f.impl->fp) != 0;
    if (std::fclose(f.impl->fp) != 0) failed = true;
    f.impl->fp = nullptr;
    if (failed) return f.impl->writing ? dos_error::kDiskWrite : dos_error::kDiskRead;
    return 0;
}
}  // namespace

int TryClose(TextFile& f) {
    if (!f.impl->fp) return dos_error::kFileNotOpen;
    int error = InjectedFault(FileOp::Close, f.impl->writing ? dos_error::kDiskWrite : dos_error::kDiskRead);
    if (error) {
        // The file is let go all the same; one written beside its name never takes the name.
        Discard(f);
    } else {
        error = CloseFile(f);
    }
    if (error) LogFile("close", f.impl->dosName, error);
    return error;
}

void Close(TextFile& f) {
    if (int e = TryClose(f)) RunError(e);
}

// --- block files ----------------------------------------------------------------------------------

struct BlockFile::Impl {
    FILE* fp = nullptr;
    std::string dosName;  // for the log
};

BlockFile::BlockFile() : impl(std::make_unique<Impl>()) {}
BlockFile::~BlockFile() {
    if (impl && impl->fp) std::fclose(impl->fp);
}
BlockFile::BlockFile(BlockFile&&) noexcept = default;
BlockFile& BlockFile::operator=(BlockFile&&) noexcept = default;

int TryReset(BlockFile& f, std::string_view name) {
    if (f.impl->fp) {
        std::fclose(f.impl->fp);
        f.impl->fp = nullptr;
    }
    std::string dosName;
    int error = OpenForReading(name, f.impl->fp, dosName);
    f.impl->dosName = dosName;
    LogFile("open", dosName.empty() ? name : dosName, error);
    return error;
}

int TryBlockRead(BlockFile& f, uint8_t* buffer, size_t count, size_t& actual) {
    CheckEnd(TheMachine());
    actual = 0;
    if (!f.impl->fp) return dos_error::kFileNotOpen;
    int error = InjectedFault(FileOp::Read, dos_error::kDiskRead);
    if (!error) {
        actual = std::fread(buffer, 1, count, f.impl->fp);
        if (actual < count && std::ferror(f.impl->fp)) error = dos_error::kDiskRead;
    }
    if (error) LogFile("read", f.impl->dosName, error);
    return error;
}

void BlockRead(BlockFile& f, uint8_t* buffer, size_t count, size_t& actual) {
    if (int e = TryBlockRead(f, buffer, count, actual)) RunError(e);
}

int TryFileSize(BlockFile& f, uint64_t& size) {
    size = 0;
    if (!f.impl->fp) return dos_error::kFileNotOpen;
    int fd = fileno(f.impl->fp);
    if (fd >= 0) {
        struct stat st {};
        if (fstat(fd, &st) != 0) return dos_error::kDiskRead;
        size = static_cast<uint64_t>(st.st_size);
        return 0;
    }
    // A file of a pack in memory has no descriptor: its stream knows where its bytes end.
    off_t at = ftello(f.impl->fp);
    if (at < 0 || fseeko(f.impl->fp, 0, SEEK_END) != 0) return dos_error::kDiskRead;
    off_t end = ftello(f.impl->fp);
    if (end < 0 || fseeko(f.impl->fp, at, SEEK_SET) != 0) return dos_error::kDiskRead;
    size = static_cast<uint64_t>(end);
    return 0;
}

int TrySeek(BlockFile& f, uint64_t position) {
    CheckEnd(TheMachine());
    if (!f.impl->fp) return dos_error::kFileNotOpen;
    if (position > static_cast<uint64_t>(INT64_MAX) || fseeko(f.impl->fp, static_cast<off_t>(position), SEEK_SET) != 0) {
        LogFile("seek", f.impl->dosName, dos_error::kSeek);
        return dos_error::kSeek;
    }
    return 0;
}

int TryClose(BlockFile& f) {
    if (!f.impl->fp) return dos_error::kFileNotOpen;
    int error = InjectedFault(FileOp::Close, dos_error::kDiskRead);
    if (std::fclose(f.impl->fp) != 0 && !error) error = dos_error::kDiskRead;
    f.impl->fp = nullptr;
    if (error) LogFile("close", f.impl->dosName, error);
    return error;
}

void Close(BlockFile& f) {
    if (int e = TryClose(f)) RunError(e);
}

// --- delete, date, exec -------------------------------------------------------------------------

int TryErase(std::string_view name) {
    std::string dosName = CanonicalDosName(name);
    int error = 0;
    if (dosName.empty()) {
        error = dos_error::kPathNotFound;
    } else if (int injected = InjectedFault(FileOp::Delete, dos_error::kAccessDenied)) {
        error = injected;
    } else if (ScratchPath(dosName)) {
        DropScratch(dosName);
    } else if (const DosFiles::LockedScratch* lock = LockOf(dosName)) {
        // Only the file this run holds is deleted, while the lock is still held, so that no
        // other run takes the name in between; whatever took its place is left alone.
        auto entry = FindEntry(dosName);
        if (entry && StillLocked(entry->hostName, *lock)) {
            if (unlink(entry->hostName.c_str()) != 0) error = ErrnoToDos(errno);
            DirectoryChanged();
        } else {
            error = entry && (entry->attributes & attr::kDirectory) ? dos_error::kAccessDenied : dos_error::kFileNotFound;
        }
        ReleaseLock(dosName);
    } else if (auto entry = FindEntry(dosName)) {
        bool readOnly = ShownMemoryPack() || (entry->attributes & (attr::kDirectory | attr::kReadOnly));
        if (readOnly) error = dos_error::kAccessDenied;
        else if (unlink(entry->hostName.c_str()) != 0) error = ErrnoToDos(errno);
        else DirectoryChanged();
    } else {
        error = dos_error::kFileNotFound;
    }
    LogFile("delete", dosName.empty() ? name : dosName, error);
    return error;
}

void Erase(std::string_view name) {
    if (int e = TryErase(name)) RunError(e);
}

namespace {

void SetShownFile(Machine& m, ShownFile file) {
    {
        std::lock_guard<std::mutex> hold(m.shown.lock);
        if (file.hostName == m.shown.file.hostName && file.title == m.shown.file.title &&
            file.author == m.shown.file.author)
            return;
        m.shown.file = std::move(file);
        m.shown.changes.fetch_add(1);
    }
    // The front end is woken even when a change on the screen is already waiting for it.
    m.changed.store(true);
    if (m.hooks.screenChanged) m.hooks.screenChanged();
}

}  // namespace

void ShowingFile(std::string_view dosName, std::string_view title, std::string_view author) {
    Machine& m = TheMachine();
    std::string dos = CanonicalDosName(dosName);
    auto entry = dos.empty() ? std::nullopt : FindEntry(dos);
    SetShownFile(m, {entry ? entry->hostName : dos, std::string(title), std::string(author)});
}

void ShowingNothing() { SetShownFile(TheMachine(), {}); }

bool PackWasNamed() { return TheMachine().config.packNamed; }

Date GetDate() {
    Machine& m = TheMachine();
    return m.config.fixedDate.year ? m.config.fixedDate : HostDate();
}

namespace {

// Whether SIGXFSZ had its default action before IgnoreFileSizeSignal: a disposition of the
// whole process, which an outside program inherits and gets back.
std::atomic<bool> fileSizeSignalWasDefault{false};

// Starts the outside program with SIGXFSZ as the process found it.
int Spawn(pid_t& pid, const std::string& path, std::vector<char*>& argv) {
    posix_spawnattr_t attributes;
    if (int e = posix_spawnattr_init(&attributes)) return e;
    if (fileSizeSignalWasDefault.load()) {
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGXFSZ);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    }
    int result = posix_spawn(&pid, path.c_str(), nullptr, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    return result;
}

}  // namespace

int Exec(std::string_view program, std::string_view argument) {
    Machine& m = TheMachine();
    CatchUp(m);
    std::string dosName = CanonicalDosName(program);
    LogEvent("exec", dosName + " " + std::string(argument));
    // Nothing of a pack in memory (an archive's files) is ever run.
    if (ShownMemoryPack()) return dos_error::kFileNotFound;
    auto entry = dosName.empty() ? std::nullopt : FindEntry(dosName);
    if (!entry || (entry->attributes & attr::kDirectory)) return dos_error::kFileNotFound;
    std::string path = "./" + entry->hostName;
    if (access(path.c_str(), X_OK) != 0) return dos_error::kFileNotFound;
    std::string arg(argument);
    if (auto target = FindEntry(arg)) arg = target->hostName;
    if (!arg.empty() && arg[0] == '-') arg = "./" + arg;  // a name, never an option
    std::vector<char*> argv = {path.data(), arg.data(), nullptr};
    if (m.hooks.execBegin) m.hooks.execBegin();
    pid_t pid = 0;
    int result = 0;
    {
        // Once an end was asked for, the signal that asked may already have been passed on:
        // the program is not started then, or nothing would end it.
        std::lock_guard<std::mutex> hold(m.files.outsideLock);
        if (m.endRequested.load() && !m.exiting) result = ECANCELED;
        else result = Spawn(pid, path, argv);
        if (result == 0) m.files.outsidePid = pid;
    }
    if (result == 0) {
        // Wait for its end without reaping it, and forget its number before it is reaped.
        siginfo_t info{};
        while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
        }
        {
            std::lock_guard<std::mutex> hold(m.files.outsideLock);
            m.files.outsidePid = 0;
        }
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    if (m.hooks.execEnd) m.hooks.execEnd();
    CheckEnd(m);  // an end asked for while it ran (a signal passed on to it) comes now
    return result == 0 ? 0 : dos_error::kFileNotFound;
}

}  // namespace pc

namespace pc::machine {

DosFiles::~DosFiles() {
    for (auto& [dosName, lock] : lockedScratch) close(lock.fd);
}

void SignalOutsideProgram(Machine& m, int signalNumber) {
    std::lock_guard<std::mutex> hold(m.files.outsideLock);
    if (m.files.outsidePid > 0) kill(m.files.outsidePid, signalNumber);
}

void IgnoreFileSizeSignal() {
    struct sigaction ignore {}, old {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    if (sigaction(SIGXFSZ, &ignore, &old) == 0 && old.sa_handler == SIG_DFL) fileSizeSignalWasDefault.store(true);
}

}  // namespace pc::machine
