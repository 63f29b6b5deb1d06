// A text file open for reading (from the disk, in 64 KB blocks) or for writing (through a
// stream of its own), shared by the text files and those put in place whole.
#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos.h"
#include "platform/machine/dos_file_services.h"
#include "platform/program.h"

namespace pc {

struct TextFile::Impl {
    std::unique_ptr<machine::PackReader> reader;  // reading
    FILE* fp = nullptr;                           // writing
    bool writing = false;
    std::vector<uint8_t> buffer = std::vector<uint8_t>(64 * 1024);
    size_t pos = 0, len = 0;
    bool atEnd = false;
    bool readFailed = false;  // a read that failed after some bytes: the close tells it
    // A file written beside its name (TryRewriteWhole): where it is written, and the name its
    // close puts it under. Dropped unless it was put in place.
    std::string stagedName, finalName;
    std::string dosName;  // for the log

    bool IsOpen() const { return reader || fp; }

    // The next byte without taking it, or -1 at the physical end.
    int Peek() {
        if (pos < len) return buffer[pos];
        if (atEnd || !reader) return -1;
        int error = machine::InjectedFault(machine::FileOp::Read, dos_error::kDiskRead);
        len = 0;
        if (!error && (error = reader->Read(buffer.data(), buffer.size(), len))) readFailed = true;
        pos = 0;
        if (len == 0) {
            if (error) {
                machine::LogFile("read", dosName, error);
                RunError(error);
            }
            atEnd = true;
            return -1;
        }
        return buffer[0];
    }
};

namespace machine {

// Makes the file a fresh one for writing by the name, the host name it gets in host: 0 or the
// DOS error of the name or of an injected fault.
int StartCreate(TextFile& f, std::string_view name, std::string& host);
// One write: on a disk that fills up, what fits goes and the write fails.
int Put(TextFile& f, std::string_view text);
// Closes the file; one written beside its name is put in place.
int CloseFile(TextFile& f);
// Writes out and closes the staged file, then renames it over its name.
int PutInPlace(TextFile::Impl& file);

}  // namespace machine
}  // namespace pc
