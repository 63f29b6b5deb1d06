// Block files: untyped files read in blocks, their size and the read position, all from the
// disk's reader, whichever disk it is.
#include <cstdint>

#include "platform/dos.h"
#include "platform/machine/dos_file_services.h"
#include "platform/program.h"

namespace pc {

using namespace pc::machine;

// A null reader means the file is not open. The services below that need an open file test for
// this first and return kFileNotOpen.
struct BlockFile::Impl {
    std::unique_ptr<PackReader> reader;
    std::string dosName;  // for the log
};

// The special members stand here because Impl is complete only in this file. A moved-from
// BlockFile has no impl, and the services dereference it untested, so it may only be destroyed or
// assigned to.
BlockFile::BlockFile() : impl(std::make_unique<Impl>()) {}
BlockFile::~BlockFile() = default;
BlockFile::BlockFile(BlockFile&&) noexcept = default;
BlockFile& BlockFile::operator=(BlockFile&&) noexcept = default;

int TryReset(BlockFile& f, std::string_view name) {
    // Dropped before the open, so a failed reset cannot leave the earlier file readable.
    f.impl->reader.reset();
    std::string dosName;
    int error = OpenForReading(name, f.impl->reader, dosName);
    f.impl->dosName = dosName;
    LogFile("open", dosName.empty() ? name : dosName, error);
    return error;
}

int TryBlockRead(BlockFile& f, uint8_t* buffer, size_t count, size_t& actual) {
    CheckEnd(TheMachine());
    // Zeroed before any return, so a caller that ignores the error still sees no bytes.
    actual = 0;
    if (!f.impl->reader) return dos_error::kFileNotOpen;
    // Reads of a file that is not open return above and do not count towards the injected fault.
    int error = InjectedFault(FileOp::Read, dos_error::kDiskRead);
    if (!error) error = f.impl->reader->Read(buffer, count, actual);
    if (error) LogFile("read", f.impl->dosName, error);
    return error;
}

void BlockRead(BlockFile& f, uint8_t* buffer, size_t count, size_t& actual) {
    if (int e = TryBlockRead(f, buffer, count, actual)) RunError(e);
}

int TryFileSize(BlockFile& f, uint64_t& size) {
    size = 0;
    if (!f.impl->reader) return dos_error::kFileNotOpen;
    return f.impl->reader->Size(size);
}

int TrySeek(BlockFile& f, uint64_t position) {
    CheckEnd(TheMachine());
    if (!f.impl->reader) return dos_error::kFileNotOpen;
    // Positions past INT64_MAX are refused without asking the reader, and whatever error the
    // reader gives is reported as kSeek.
    if (position > static_cast<uint64_t>(INT64_MAX) || f.impl->reader->Seek(position) != 0) {
        LogFile("seek", f.impl->dosName, dos_error::kSeek);
        return dos_error::kSeek;
    }
    return 0;
}

int TryClose(BlockFile& f) {
    if (!f.impl->reader) return dos_error::kFileNotOpen;
    int error = InjectedFault(FileOp::Close, dos_error::kDiskRead);
    // The reader goes even when a fault was injected, so a second close gives kFileNotOpen.
    f.impl->reader.reset();
    if (error) LogFile("close", f.impl->dosName, error);
    return error;
}

void Close(BlockFile& f) {
    if (int e = TryClose(f)) RunError(e);
}

}  // namespace pc
