/*
 * Resolves DOS names for opening and creating files, and does the logging and fault counting
 * around each operation. Both resolvers store the canonical name before their first check, so a
 * caller can log it after a failure. Their results are DOS error codes, with 0 for success.
 * Counts, limits and the last failure live in the one Machine, so they run across all files
 * together. BytesThatFit only reads the total written; whoever writes must add to it.
 */
#include "platform/machine/dos_file_services.h"

#include <algorithm>

#include "platform/dos.h"
#include "platform/machine/dos_names.h"
#include "platform/machine/host_directory_disk.h"

namespace pc::machine {

void LogFile(std::string_view what, std::string_view name, int error) {
    std::string details = std::string(what) + " " + std::string(name);
    if (error) details += " error " + std::to_string(error);
    LogEvent("file", details);
    // A success is recorded too, with error 0, and so replaces an earlier failure.
    TheMachine().files.lastFailure = FileFailure{std::string(what), std::string(name), error};
}

int InjectedFault(FileOp op, int usualError) {
    Machine& m = TheMachine();
    auto kind = static_cast<size_t>(op);
    // Counts start at 1, so a failNth of 0 means no fault. With failNth 3, the first two calls
    // pass, the third fails and the fourth passes again.
    uint64_t n = ++m.files.faultCounts.done[kind];
    const FileFaults& faults = m.config.fileFaults;
    if (faults.failNth[kind] == 0 || n != faults.failNth[kind]) return 0;
    return faults.error[kind] ? faults.error[kind] : usualError;
}

size_t BytesThatFit(size_t count) {
    Machine& m = TheMachine();
    int64_t limit = m.config.fileFaults.diskFullAfterBytes;
    if (limit < 0) return count;
    uint64_t written = m.files.faultCounts.bytesWritten;
    // With a limit of 1000 and 900 written, a count of 300 gives 100. The comparison keeps the
    // unsigned subtraction from wrapping once the limit is passed.
    uint64_t room = written >= static_cast<uint64_t>(limit) ? 0 : static_cast<uint64_t>(limit) - written;
    return static_cast<size_t>(std::min<uint64_t>(count, room));
}

int OpenForReading(std::string_view name, std::unique_ptr<PackReader>& reader, std::string& dosName) {
    dosName = CanonicalDosName(name);
    if (dosName.empty()) return dos_error::kPathNotFound;
    if (int injected = InjectedFault(FileOp::Open, dos_error::kFileNotFound)) return injected;
    // Looked up before the directory, which may hold no file of this name or another run's.
    if (const std::string* scratch = ScratchPath(dosName)) return OpenHostFile(*scratch, true, reader);
    auto entry = FindEntry(dosName);
    if (!entry) return dos_error::kFileNotFound;
    if (entry->attributes & attr::kDirectory) return dos_error::kAccessDenied;
    const PackDisk& disk = TheDisk();
    if (const DosFiles::LockedScratch* lock = LockOf(dosName)) {
        // Our locked file, or nothing: a file put in its place is not ours to read.
        if (int error = disk.Open(entry->hostName, true, reader)) return error;
        // Compares the file actually opened, so a swap between the lookup and the open is caught.
        if (reader->Identity() == lock->identity) return 0;
        reader.reset();
        return dos_error::kFileNotFound;
    }
    return disk.Open(entry->hostName, false, reader);
}

int HostNameForCreate(std::string_view name, std::string& host, std::string& dosName) {
    dosName = CanonicalDosName(name);
    if (dosName.empty() || !IsDosName(dosName)) return dos_error::kPathNotFound;
    if (auto entry = FindEntry(dosName)) {
        bool link = TheDisk().IsLink(entry->hostName);
        // A link passes even when it leads to a directory; host is then the link's own name.
        if ((entry->attributes & attr::kDirectory) && !link) return dos_error::kAccessDenied;
        // Keeps the existing spelling, so a lower-case host file is reused and gets no capitalised
        // twin.
        host = entry->hostName;
    } else if (std::any_of(dosName.begin(), dosName.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
        return dos_error::kPathNotFound;
    } else {
        host = dosName;
    }
    return 0;
}

}  // namespace pc::machine
