// The piece as a PNG file, drawn and compressed a text row (or a picture line) at a time, so
// that a piece of ten thousand rows never stands whole in memory as pixels.
#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "platform/frontends/host_signals.h"
#include "platform/frontends/host_paths.h"
#include "platform/frontends/message_text.h"
#include "platform/frontends/piece/shown_piece.h"

namespace pc::frontends {

using namespace pc::machine;

namespace {

// libpng's failures come back through the jump with the reason kept here; none is printed.
struct PngFailure {
    std::string reason;
    int savedErrno = 0;
};

[[noreturn]] void PngError(png_structp png, png_const_charp message) {
    auto* failure = static_cast<PngFailure*>(png_get_error_ptr(png));
    failure->savedErrno = errno;
    failure->reason = message;
    png_longjmp(png, 1);
}
void PngWarning(png_structp, png_const_charp) {}

// Text has sixteen colours at most: it goes as four-bit indices into them, a sixth of the bytes
// of RGB for zlib to take. Every pixel of a text row is one of those colours, so a hash that
// keeps them apart (a multiplier found once) turns a pixel into its index without a branch.
struct Palette {
    std::vector<uint32_t> colours;
    uint32_t multiplier = 0;
    std::array<uint8_t, 64> indexOf{};

    explicit Palette(const TextLook& look) {
        for (uint32_t c : look.colours)
            if (std::find(colours.begin(), colours.end(), c) == colours.end()) colours.push_back(c);
        for (uint32_t m = 0x9E3779B1u;; m += 2) {
            std::array<bool, 64> taken{};
            bool apart = true;
            for (uint32_t c : colours) apart = apart && !std::exchange(taken[Slot(c, m)], true);
            if (!apart) continue;
            multiplier = m;
            for (size_t i = 0; i < colours.size(); ++i) indexOf[Slot(colours[i], m)] = static_cast<uint8_t>(i);
            return;
        }
    }
    static size_t Slot(uint32_t rgb, uint32_t m) { return static_cast<uint32_t>(rgb * m) >> 26; }
    uint8_t IndexOf(uint32_t rgb) const { return indexOf[Slot(rgb, multiplier)]; }
};

// Compresses the lines into the open file; false with the reason.
bool Compress(FILE* f, PixelLines& lines, bool text, const TextLook& look, int level, std::string& reason) {
    PngFailure failure;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, PngError, PngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, &info);
        reason = "out of memory";
        return false;
    }
    const Palette palette(look);
    std::vector<uint8_t> row(static_cast<size_t>(lines.Width()) * 3);
    // Nothing the jump comes back to is kept in a register: the outcome is the jump's own.
    volatile bool ok = true;
    if (setjmp(png_jmpbuf(png))) {
        ok = false;
    } else {
        png_init_io(png, f);
        png_set_compression_level(png, level);
        png_set_IHDR(png, info, static_cast<png_uint_32>(lines.Width()), static_cast<png_uint_32>(lines.Height()),
                     text ? 4 : 8, text ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        if (text) {
            png_color entries[16];
            for (size_t i = 0; i < palette.colours.size(); ++i)
                entries[i] = {static_cast<png_byte>(palette.colours[i] >> 16),
                              static_cast<png_byte>(palette.colours[i] >> 8), static_cast<png_byte>(palette.colours[i])};
            png_set_PLTE(png, info, entries, static_cast<int>(palette.colours.size()));
            png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
        }
        png_write_info(png, info);
        for (int y = 0; y < lines.Height(); ++y) {
            const uint32_t* line = lines.Line(y);
            if (text) {
                for (int x = 0; x < lines.Width(); x += 2)
                    row[static_cast<size_t>(x / 2)] =
                        static_cast<uint8_t>(palette.IndexOf(line[x]) << 4 | palette.IndexOf(line[x + 1]));
            } else {
                for (int x = 0; x < lines.Width(); ++x) {
                    row[static_cast<size_t>(x) * 3] = static_cast<uint8_t>(line[x] >> 16);
                    row[static_cast<size_t>(x) * 3 + 1] = static_cast<uint8_t>(line[x] >> 8);
                    row[static_cast<size_t>(x) * 3 + 2] = static_cast<uint8_t>(line[x]);
                }
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
    }
    png_destroy_write_struct(&png, &info);
    if (!ok) {
        // A failed write of the file's own says why; libpng's words are the rest.
        reason = failure.savedErrno != 0 ? std::strerror(failure.savedErrno) : failure.reason;
    }
    return ok;
}

// A new file beside the path, made exclusively (mode 0666 less the umask); -1 with errno set.
int CreateBeside(const std::string& path, std::string& made) {
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        made = DirectoryOf(path) + "/." + BaseOf(path) + "." + std::to_string(getpid()) + "." +
               std::to_string(++counter) + ".part";
        int fd = open(made.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// The new file's name while it exists, for the end signals to remove it.
char partPath[4096];
volatile sig_atomic_t partPathSet = 0;

void RemovePartAndEnd(int signalNumber) {
    if (partPathSet) unlink(partPath);
    signal(signalNumber, SIG_DFL);
    raise(signalNumber);
}

// While the new file exists an end signal removes it before the process ends by it.
class PartFileGuard {
public:
    explicit PartFileGuard(const std::string& path) {
        if (path.size() >= sizeof partPath) return;
        std::memcpy(partPath, path.c_str(), path.size() + 1);
        partPathSet = 1;
        catch_.emplace(kEndingSignals, &RemovePartAndEnd);
    }
    ~PartFileGuard() {
        if (!catch_) return;
        catch_.reset();
        partPathSet = 0;
    }
    PartFileGuard(const PartFileGuard&) = delete;
    PartFileGuard& operator=(const PartFileGuard&) = delete;

private:
    std::optional<SignalCatch> catch_;
};

}  // namespace

bool WritePiecePng(const ShownPiece& piece, const std::string& path, int level, std::string& error, bool durable) {
    const std::string refused = "cannot write " + QuotedName(path) + ": ";
    std::string part;
    int fd = CreateBeside(path, part);
    if (fd < 0) {
        error = refused + std::strerror(errno);
        return false;
    }
    PartFileGuard guard(part);
    FILE* f = fdopen(fd, "wb");
    if (!f) {
        error = refused + std::strerror(errno);
        close(fd);
        unlink(part.c_str());
        return false;
    }
    PixelLines lines(piece);
    std::string reason;
    bool ok = Compress(f, lines, piece.text, piece.look, level, reason);
    // An earlier picture's permissions stay: a private one stays private.
    struct stat earlier {};
    if (ok && lstat(path.c_str(), &earlier) == 0 && S_ISREG(earlier.st_mode)) fchmod(fileno(f), earlier.st_mode & 07777);
    if (ok && (std::fflush(f) != 0 || (durable && fsync(fileno(f)) != 0))) {
        ok = false;
        reason = std::strerror(errno);
    }
    if (std::fclose(f) != 0 && ok) {
        ok = false;
        reason = std::strerror(errno);
    }
    if (ok && rename(part.c_str(), path.c_str()) != 0) {
        ok = false;
        reason = std::strerror(errno);
    }
    if (!ok) {
        unlink(part.c_str());
        error = refused + reason;
        return false;
    }
    if (!durable) return true;
    // The rename itself lasts once the directory is on the disk.
    int directory = open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory >= 0) {
        fsync(directory);
        close(directory);
    }
    return true;
}

}  // namespace pc::frontends
