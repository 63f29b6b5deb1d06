// Text files: created, opened, read line by line and closed. Failures the program does not
// test itself end it with the run-time error report.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/machine/dos_names.h"
#include "platform/machine/dos_text_file.h"
#include "platform/machine/host_directory_disk.h"

namespace pc {

using namespace pc::machine;

// Keeps DOS text files on host streams: a file is written through the stream in impl->fp or read
// through impl->reader, and impl->writing tells which. Opening goes through StartCreate or
// TryReset, which close what the object still holds and start from a fresh Impl. Writes then all
// pass through Put, reads through Input and the reader's buffer, and CloseFile ends either kind.
// The Try functions, Put and CloseFile return 0 or a DOS error; their plain counterparts hand a
// nonzero one to RunError, which throws ProgramEnd.
TextFile::TextFile() : impl(std::make_unique<Impl>()) {}
TextFile::~TextFile() {
    // The defaulted moves leave their source with a null impl.
    if (!impl) return;
    if (impl->fp) std::fclose(impl->fp);
    if (!impl->stagedName.empty()) unlink(impl->stagedName.c_str());  // never put in place
}
TextFile::TextFile(TextFile&&) noexcept = default;
TextFile& TextFile::operator=(TextFile&&) noexcept = default;

namespace {

int Create(TextFile& f, std::string_view name, bool scratch) {
    std::string host;
    int error = StartCreate(f, name, host);
    const std::string& dosName = f.impl->dosName;
    bool isPrivate = false;
    if (!error) {
        DropScratch(dosName);  // a new file of the name replaces an earlier private one
        int fd = -1;
        int e = scratch ? OpenScratch(host, dosName, fd, isPrivate) : TheDisk().Create(host, fd);
        // kNotAFile is tested apart because it is no errno value; the host directory gives it for
        // a directory of that name, for instance. StreamOf closes fd itself when it fails.
        if (e == kNotAFile) error = dos_error::kAccessDenied;
        else if (e != 0) error = ErrnoToDos(e);
        else error = StreamOf(fd, "wb", f.impl->fp);
        // Called after a failed create too, since the host directory may have removed a link of
        // the name before its open failed.
        DirectoryChanged();
    }
    LogFile(isPrivate ? "create private" : "create", dosName.empty() ? name : dosName, error);
    return error;
}

}  // namespace

int TryRewrite(TextFile& f, std::string_view name) { return Create(f, name, false); }
int TryRewriteScratch(TextFile& f, std::string_view name) { return Create(f, name, true); }

int TryReset(TextFile& f, std::string_view name) {
    if (f.impl->IsOpen()) CloseFile(f);
    *f.impl = TextFile::Impl{};
    std::string dosName;
    int error = OpenForReading(name, f.impl->reader, dosName);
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

namespace machine {

int StartCreate(TextFile& f, std::string_view name, std::string& host) {
    if (f.impl->IsOpen()) CloseFile(f);
    *f.impl = TextFile::Impl{};
    f.impl->writing = true;
    int error = HostNameForCreate(name, host, f.impl->dosName);
    return error ? error : InjectedFault(FileOp::Create, dos_error::kAccessDenied);
}

int Put(TextFile& f, std::string_view text) {
    TextFile::Impl& out = *f.impl;
    if (!out.IsOpen()) return dos_error::kFileNotOpen;
    if (!out.writing) return dos_error::kNotOpenForOutput;
    int error = InjectedFault(FileOp::Write, dos_error::kDiskWrite);
    if (!error) {
        // A full disk takes part of the text: with 10 bytes to write and room for 4, 4 are written
        // and counted, and the result is kDiskWrite.
        size_t fits = BytesThatFit(text.size());
        size_t put = std::fwrite(text.data(), 1, fits, out.fp);
        TheMachine().files.faultCounts.bytesWritten += put;
        if (put != text.size()) error = dos_error::kDiskWrite;
    }
    if (error) LogFile("write", out.dosName, error);
    return error;
}

// The file must be open, as the last branch uses fp untested. A staged file comes first because it
// has an fp as well but must also be renamed.
int CloseFile(TextFile& f) {
    if (!f.impl->stagedName.empty()) return PutInPlace(*f.impl);
    if (f.impl->reader) {
        f.impl->reader.reset();
        return f.impl->readFailed ? dos_error::kDiskRead : 0;
    }
    // Asked before fclose, which frees the stream; fclose can still fail by itself when it flushes
    // the last bytes.
    bool failed = std::ferror(f.impl->fp) != 0;
    if (std::fclose(f.impl->fp) != 0) failed = true;
    // Cleared so that the destructor does not close the stream again.
    f.impl->fp = nullptr;
    return failed ? dos_error::kDiskWrite : 0;
}

}  // namespace machine

void WriteText(TextFile& f, std::string_view text) {
    if (int e = Put(f, text)) RunError(e);
}

void WriteLine(TextFile& f, std::string_view text) {
    std::string line;
    line.reserve(text.size() + 2);
    // Text and line end go out in one Put, so a 5-byte line is a single write of 7 bytes.
    line.append(text).append("\r\n");
    WriteText(f, line);
}

namespace {
TextFile::Impl& Input(TextFile& f) {
    // Lets a requested end stop a program that loops over reads.
    CheckEnd(TheMachine());
    if (!f.impl->IsOpen()) RunError(dos_error::kFileNotOpen);
    if (f.impl->writing) RunError(dos_error::kNotOpenForInput);
    return *f.impl;
}
}  // namespace

// Stops at maxCount, the end of the data, a CR or a Ctrl-Z, and leaves the stopping byte unread.
// From "AB", CR, LF with maxCount 10 it copies 2 bytes and stays at the CR. A lone LF is copied
// like any other byte.
size_t ReadPiece(TextFile& f, char* buffer, size_t maxCount) {
    TextFile::Impl& in = Input(f);
    size_t size = 0;
    while (size < maxCount && in.Peek() >= 0) {
        // The run of ordinary bytes in the buffer goes over in one copy; memchr finds the
        // first CR, then the first Ctrl-Z before it, many bytes at a time.
        const uint8_t* start = in.buffer.data() + in.pos;
        size_t count = std::min(in.len - in.pos, maxCount - size);
        const void* stop = std::memchr(start, 13, count);
        size_t run = stop ? static_cast<size_t>(static_cast<const uint8_t*>(stop) - start) : count;
        if (const void* mark = std::memchr(start, kTextEndMark, run)) {
            run = static_cast<size_t>(static_cast<const uint8_t*>(mark) - start);
            stop = mark;
        }
        if (run > 0) std::memcpy(buffer + size, start, run);
        size += run;
        in.pos += run;
        if (stop) break;  // before a CR or a Ctrl-Z
    }
    return size;
}

std::string ReadPiece(TextFile& f, size_t maxCount) {
    std::string piece(maxCount, '\0');
    piece.resize(ReadPiece(f, piece.data(), maxCount));
    return piece;
}

void SkipLine(TextFile& f) {
    TextFile::Impl& in = Input(f);
    for (;;) {
        int c = in.Peek();
        if (c < 0 || c == kTextEndMark) return;
        ++in.pos;
        if (c == 13) {
            // Peeks afresh because the LF may lie beyond the bytes now buffered; a CR without one
            // ends the line too.
            if (in.Peek() == 10) ++in.pos;
            return;
        }
    }
}

std::string ReadLine(TextFile& f) {
    // What exceeds the default piece length is dropped by SkipLine along with the line end.
    std::string line = ReadPiece(f);
    SkipLine(f);
    return line;
}

bool Eof(TextFile& f) {
    int c = Input(f).Peek();
    // Ctrl-Z is never consumed here or by the reads, so the answer stays true once it is reached.
    return c < 0 || c == kTextEndMark;
}

bool Eoln(TextFile& f) {
    int c = Input(f).Peek();
    return c < 0 || c == 13 || c == kTextEndMark;
}

int TryClose(TextFile& f) {
    if (!f.impl->IsOpen()) return dos_error::kFileNotOpen;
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

}  // namespace pc
