// What the DOS file services share, above the disk they stand on: the log line and run-time
// error record of each operation, injected faults, the scratch files with their locks and
// private places, the open of a file for reading and the host name a create takes.
#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/machine/machine.h"
#include "platform/machine/pack_disk.h"

namespace pc::machine {

// Logs the operation, and records it as the last failure (0: none) for the run-time error.
void LogFile(std::string_view what, std::string_view name, int error);

// Counts an operation of the kind; gives the DOS error it is to fail with when a test or pcrun
// asked for this one to fail (the usual error of the kind unless another was asked for), else 0.
int InjectedFault(FileOp op, int usualError);

// How many of count bytes still fit on a disk that fills up after the configured number of
// bytes; all of them when there is no such limit.
size_t BytesThatFit(size_t count);

// Opens an existing file for reading by its DOS name: a private scratch file, this run's
// locked one, or a file of the disk.
int OpenForReading(std::string_view name, std::unique_ptr<PackReader>& reader, std::string& dosName);

// The host name a created file gets: the existing file (or link) of that DOS name, or the
// name in capitals. A name DOS could not hold (too long, a blank inside, a character outside
// its set) is refused, as DOS refuses it: the file would only be seen under an alias, and
// the name it was created by would not open it. A new name is made only in ASCII: a name
// with characters of the page's upper half opens and rewrites a file that has it, but names
// no new host file.
int HostNameForCreate(std::string_view name, std::string& host, std::string& dosName);

// --- scratch files ---

// Where a scratch file that the directory refused lives instead, if it does.
const std::string* ScratchPath(std::string_view dosName);
void DropScratch(std::string_view dosName);
// The lock this run holds on a scratch file of the disk, if it holds one.
DosFiles::LockedScratch* LockOf(std::string_view dosName);
// Whether the name is still the file the lock is on.
bool StillLocked(const std::string& host, const DosFiles::LockedScratch& lock);
void ReleaseLock(std::string_view dosName);
// Opens the scratch file of the name for a new writing: the locked file of the disk, else a
// private one (then isPrivate). 0, the host's errno or kNotAFile.
int OpenScratch(const std::string& host, const std::string& dosName, int& fd, bool& isPrivate);

}  // namespace pc::machine
