// Deleting a file: a private scratch file, this run's locked one, or a file of the disk.
#include "platform/dos.h"
#include "platform/machine/dos_names.h"
#include "platform/machine/dos_file_services.h"
#include "platform/program.h"

namespace pc {

using namespace pc::machine;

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
            if (int e = TheDisk().Delete(entry->hostName)) error = ErrnoToDos(e);
            DirectoryChanged();
        } else {
            error = entry && (entry->attributes & attr::kDirectory) ? dos_error::kAccessDenied : dos_error::kFileNotFound;
        }
        ReleaseLock(dosName);
    } else if (auto entry = FindEntry(dosName)) {
        // Every name of a read-only pack is read-only.
        if (entry->attributes & (attr::kDirectory | attr::kReadOnly)) error = dos_error::kAccessDenied;
        else if (int e = TheDisk().Delete(entry->hostName)) error = ErrnoToDos(e);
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

}  // namespace pc
