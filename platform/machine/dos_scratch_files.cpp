// Scratch files: each held by one run under a lock on the disk, or kept in a private file of
// the user's when the disk refuses it, and gone at the end of the run.
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/machine/dos_file_services.h"
#include "platform/machine/host_directory_disk.h"
#include "platform/program.h"

namespace pc::machine {

namespace {

// Another process holds the lock on a scratch file (or the file system takes no locks).
constexpr int kLockHeld = -2;

// The directory refuses new files, as opposed to a file being in the way.
bool DirectoryRefuses(int e) { return e == EROFS || e == EACCES || e == EPERM; }

// Takes a scratch file of the disk for this run: opened without emptying it (it may be another
// program's, whole and in use), locked exclusively without waiting, checked to be still the
// file of the name (an end that deleted it may have come between the open and the lock), and
// only then emptied. The descriptor keeps the lock. Gives 0 (and the file it is), the host's
// errno, kNotAFile or kLockHeld.
int TakeScratch(const std::string& path, int& fd, FileIdentity& identity) {
    const PackDisk& disk = TheDisk();
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (int e = disk.OpenWhole(path, fd)) return e;
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            close(fd);
            return kLockHeld;
        }
        auto held = IdentityOfDescriptor(fd);
        if (held && held == disk.IdentityOf(path)) {
            identity = *held;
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
    int error = ENOENT;
    const char* places[] = {std::getenv("XDG_RUNTIME_DIR"), std::getenv("TMPDIR"), "/tmp"};
    for (const char* place : places) {
        if (!place || place[0] != '/') continue;
        std::string candidate = std::string(place) + "/dos-" + dosName + "-XXXXXX";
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

}  // namespace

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

DosFiles::LockedScratch* LockOf(std::string_view dosName) {
    auto& locks = TheMachine().files.lockedScratch;
    auto found = locks.find(std::string(dosName));
    return found == locks.end() ? nullptr : &found->second;
}

bool StillLocked(const std::string& host, const DosFiles::LockedScratch& lock) {
    return TheDisk().IdentityOf(host) == lock.identity;
}

void ReleaseLock(std::string_view dosName) {
    auto& locks = TheMachine().files.lockedScratch;
    auto found = locks.find(std::string(dosName));
    if (found == locks.end()) return;
    close(found->second.fd);
    locks.erase(found);
}

int OpenScratch(const std::string& host, const std::string& dosName, int& fd, bool& isPrivate) {
    int e = 0;
    if (const DosFiles::LockedScratch* lock = LockOf(dosName); lock && StillLocked(host, *lock)) {
        e = RewriteLocked(*lock, fd);
    } else if (AmongInstalledData()) {
        ReleaseLock(dosName);
        e = EROFS;  // the program's installed files gather nothing of a run
    } else {
        // A scratch file of the directory is one run's alone: held under a lock for the whole
        // run, through every new writing, so that two runs never share it.
        ReleaseLock(dosName);
        FileIdentity identity;
        e = TakeScratch(host, fd, identity);
        if (e == 0) {
            auto& locks = TheMachine().files.lockedScratch;
            locks[dosName] = {fd, identity};
            ArrangeScratchCleanup();
            e = RewriteLocked(locks[dosName], fd);
        }
    }
    std::string path;
    if (e != 0 && (DirectoryRefuses(e) || e == kLockHeld) && CreatePrivate(dosName, fd, path) == 0) {
        isPrivate = true;
        TheMachine().files.scratchFiles[dosName] = path;
        ArrangeScratchCleanup();
        return 0;
    }
    return e == kLockHeld ? EACCES : e;  // no private place either
}

DosFiles::~DosFiles() {
    for (auto& [dosName, lock] : lockedScratch) close(lock.fd);
}

}  // namespace pc::machine
