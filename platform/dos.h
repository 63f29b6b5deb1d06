// DOS file services on the current directory, seen as DOS would see it: names in capitals in
// 8.3 form, short aliases for names that do not fit, hidden meaning a leading dot. When the
// machine holds an archive's files in memory, they stand in for the current directory as a
// write-protected disk: every name read-only, creates refused (a scratch file goes to its
// private place), nothing deleted and nothing run.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace pc {

// DOS error codes used as I/O results and run-time error numbers.
namespace dos_error {
constexpr int kNone = 0, kFileNotFound = 2, kPathNotFound = 3, kTooManyFiles = 4,
              kAccessDenied = 5, kInvalidHandle = 6, kNoMoreFiles = 18, kSeek = 25, kDiskRead = 100,
              kDiskWrite = 101, kFileNotOpen = 103, kNotOpenForInput = 104,
              kNotOpenForOutput = 105;
}

namespace attr {
constexpr uint8_t kReadOnly = 0x01, kHidden = 0x02, kSystem = 0x04, kVolumeLabel = 0x08,
                  kDirectory = 0x10, kArchive = 0x20, kAnyFile = 0x3F;
}

// Directory search. Normal files always match; hidden, system and directory entries only when
// their bits are in the mask.
struct SearchRec {
    std::string name;  // DOS name, e.g. "ART.ANS"
    uint8_t attributes = 0;
    uint32_t size = 0;
    struct State;
    std::shared_ptr<State> state;
};
int FindFirst(std::string_view pattern, uint8_t attrMask, SearchRec& rec);  // 0 or 18
int FindNext(SearchRec& rec);

// The end mark of a text (Ctrl+Z): reading a text file stops at the first one.
constexpr uint8_t kTextEndMark = 0x1A;

// A text file: lines end with CR LF; reading stops before CR and at the end mark.
// Only regular files open. A created file is a fresh regular file of the current directory:
// a link of that name is replaced, never written through, and a name held by anything else
// (a pipe, a device, a directory) is refused with access denied.
struct TextFile {
    struct Impl;
    std::unique_ptr<Impl> impl;
    TextFile();
    ~TextFile();
    TextFile(TextFile&&) noexcept;
    TextFile& operator=(TextFile&&) noexcept;
};
// The Try forms give the DOS error code; the others end the program with the run-time error
// report on failure.
int TryRewrite(TextFile& f, std::string_view name);
int TryReset(TextFile& f, std::string_view name);
void Rewrite(TextFile& f, std::string_view name);
// A scratch file of the program's own, created as Rewrite does and held for the whole run
// under an exclusive lock (flock, never waited for): each new writing empties the same file,
// and only its holder reads or deletes it. When the current directory refuses new files (a
// read-only file system, no write permission), another process holds the lock, or the
// directory is among the program's installed data, it goes to a private file of the user's
// instead (created exclusively, mode 0600, in $XDG_RUNTIME_DIR, else $TMPDIR or /tmp); the
// opens and the delete of that name then reach it there, and whatever is left of it goes at
// the end of the run.
int TryRewriteScratch(TextFile& f, std::string_view name);
void RewriteScratch(TextFile& f, std::string_view name);
void Reset(TextFile& f, std::string_view name);

// A new text file that takes its name only when it is complete: it is written beside the name
// and put in place by TryClose, so an earlier file of the name stays whole until then. A
// failed close, Discard, or the end of the TextFile without a close removes it and leaves the
// name as it was. Like TryRewrite it never writes through a link (a link of the name is
// replaced) and refuses a name held by a directory, a pipe, a device or a read-only file.
int TryRewriteWhole(TextFile& f, std::string_view name);
// WriteText that gives the DOS error code instead of ending the program.
int TryWriteText(TextFile& f, std::string_view text);
void Discard(TextFile& f);

void WriteText(TextFile& f, std::string_view text);
void WriteLine(TextFile& f, std::string_view text = {});
// Reads at most maxCount characters of the current line, stopping before CR or Ctrl-Z.
std::string ReadPiece(TextFile& f, size_t maxCount = 255);
// The same into the caller's buffer of at least maxCount bytes; gives how many it put there.
size_t ReadPiece(TextFile& f, char* buffer, size_t maxCount);
// Skips the rest of the line: up to and including the next CR and a LF right after it.
void SkipLine(TextFile& f);
std::string ReadLine(TextFile& f);  // ReadPiece, then SkipLine
bool Eof(TextFile& f);   // at the physical end or at a Ctrl-Z
bool Eoln(TextFile& f);  // at CR, Ctrl-Z or the end
int TryClose(TextFile& f);
void Close(TextFile& f);

// An untyped file of 1-byte records for block reads.
struct BlockFile {
    struct Impl;
    std::unique_ptr<Impl> impl;
    BlockFile();
    ~BlockFile();
    BlockFile(BlockFile&&) noexcept;
    BlockFile& operator=(BlockFile&&) noexcept;
};
int TryReset(BlockFile& f, std::string_view name);
// Reads up to count bytes; actual gets what was read. Gives the DOS error code.
int TryBlockRead(BlockFile& f, uint8_t* buffer, size_t count, size_t& actual);
void BlockRead(BlockFile& f, uint8_t* buffer, size_t count, size_t& actual);
// The file's size in bytes, and a move of the read position to a byte counted from the start
// (a place past the end reads nothing). Both give the DOS error code.
int TryFileSize(BlockFile& f, uint64_t& size);
int TrySeek(BlockFile& f, uint64_t position);
int TryClose(BlockFile& f);
void Close(BlockFile& f);

int TryErase(std::string_view name);
void Erase(std::string_view name);

// The program shows a piece or picture from a file of the current directory: the front ends
// name the file (its real name, not its alias) with the SAUCE title and author given (code page
// 437 text, empty when there is none) in their titles, until ShowingNothing.
void ShowingFile(std::string_view dosName, std::string_view title, std::string_view author);
void ShowingNothing();

// Whether the user named the pack (a directory or an archive) on the command line, rather
// than starting the program in the directory it shows.
bool PackWasNamed();

struct Date {
    uint16_t year = 0;
    uint8_t month = 0, day = 0, dayOfWeek = 0;
};
Date GetDate();

// Runs a program of the current directory with one argument and waits for it; a name of the
// current directory in the argument is handed over as the file's real name, and an argument
// that begins with "-" as "./-NAME", never an option. Gives the DOS error code of the start
// (2 when the program is missing or cannot run). An end asked for while it runs ends the
// program when it returns.
int Exec(std::string_view program, std::string_view argument);

}  // namespace pc
