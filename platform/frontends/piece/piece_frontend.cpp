#include "platform/frontends/piece/piece_frontend.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <iostream>
#include <optional>

#include "platform/frontends/host_paths.h"
#include "platform/frontends/message_text.h"
#include "platform/frontends/piece/shown_piece.h"
#include "platform/frontends/terminal/terminal_caps.h"
#include "platform/frontends/write_all.h"
#include "platform/machine/machine.h"

namespace pc::frontends {

using namespace pc::machine;

namespace {

constexpr int kFailed = 1;
// The status of a run that waited for a key: a piece is shown without one.
constexpr int kWaitedForKey = 124;

// Why the piece cannot be shown before anything runs, or "": it must be a regular file that
// can be read. The open never blocks (a pipe is refused by its type first).
std::string WhyNotAPiece(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return "no such file: " + QuotedName(path);
        return "cannot open " + QuotedName(path) + ": " + std::strerror(errno);
    }
    if (S_ISDIR(st.st_mode)) return QuotedName(path) + " is a directory, not a piece";
    if (!S_ISREG(st.st_mode)) return QuotedName(path) + " is not a regular file";
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return "cannot open " + QuotedName(path) + ": " + std::strerror(errno);
    close(fd);
    return "";
}

// Whether the regular file open at fd starts as a PNG picture does.
bool StartsAsPng(int fd) {
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    unsigned char head[sizeof kSignature];
    return pread(fd, head, sizeof head, 0) == static_cast<ssize_t>(sizeof head) &&
           std::memcmp(head, kSignature, sizeof head) == 0;
}

// Why the PNG cannot be written at the path, or "", before the run: its directory must take a
// new file. What stands at the path is replaced only when it is an earlier PNG picture: never
// a directory, a link, a device or a pipe (as root, /dev/null would become a picture), never
// the piece itself, and never a file of another kind, which arguments given the wrong way
// round would otherwise lose.
std::string WhyNotWritable(const std::string& path, const std::string& piece) {
    const std::string refused = "cannot write " + QuotedName(path) + ": ";
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return refused + std::strerror(EISDIR);
        if (!S_ISREG(st.st_mode)) return refused + "it is not a regular file, and only a file is replaced";
        struct stat shown {};
        if (stat(piece.c_str(), &shown) == 0 && shown.st_dev == st.st_dev && shown.st_ino == st.st_ino)
            return refused + "it is the piece itself";
        int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        bool png = fd >= 0 && StartsAsPng(fd);
        if (fd >= 0) close(fd);
        if (!png && st.st_size > 0) return refused + "it holds something other than a PNG picture, which is kept";
    }
    std::string directory = DirectoryOf(path);
    int e = 0;
    if (stat(directory.c_str(), &st) != 0) e = errno;
    else if (!S_ISDIR(st.st_mode)) e = ENOTDIR;
    else if (access(directory.c_str(), W_OK | X_OK) != 0) e = errno;
    return e ? refused + std::strerror(e) : "";
}

// The DOS name the piece has in its directory, which is now the current one.
std::optional<std::string> DosNameOf(const std::string& hostName) {
    std::shared_ptr<const DirectoryView> view = CurrentDirectoryView();
    if (!view) return std::nullopt;
    for (const DosName& n : view->names)
        if (n.hostName == hostName) return n.dosName;
    return std::nullopt;
}

int Print(const std::string& name, const ShownPiece& piece, PieceColours colours) {
    std::optional<TerminalCaps> caps;
    if (colours == PieceColours::Always || (colours == PieceColours::Auto && isatty(STDOUT_FILENO)))
        caps = ThisTerminalsCaps();
    // The terminal's own reset may carry more than SGR (screen's ends in SI, xterm's begins with
    // a character set designation), which `less -R` and a file show as stray bytes.
    if (caps) caps->plain = "\x1b[0m";
    // A reader that goes away (| head) ends the output quietly: its pipe says EPIPE.
    signal(SIGPIPE, SIG_IGN);
    std::string out;
    constexpr size_t kChunkBytes = 1 << 16;
    for (size_t row = 0; row < piece.RowCount(); ++row) {
        AppendPrintedRow(piece, row, caps ? &*caps : nullptr, out);
        if (out.size() < kChunkBytes && row + 1 < piece.RowCount()) continue;
        if (!WriteAll(STDOUT_FILENO, out.data(), out.size())) {
            if (errno == EPIPE) return 0;
            std::cerr << name << ": cannot write standard output: " << std::strerror(errno) << "\n";
            return kFailed;
        }
        out.clear();
    }
    return 0;
}

}  // namespace

MachineConfig HeadlessPieceConfig(MachineConfig config) {
    config.clock = ClockKind::Virtual;
    config.hasAudio = false;
    config.mixAudio = false;
    return config;
}

PieceOutcome ShowPieceHeadless(ProgramMain main, Machine& m) {
    PieceOutcome outcome;
    m.hooks.keyboardEmpty = [&m] { RequestEnd(m, kWaitedForKey); };
    m.hooks.pieceShown = [&](std::span<const uint8_t> rowsAbove) { outcome.shown = CapturePiece(m, rowsAbove); };
    m.hooks.pieceRefused = [&](std::string_view reason) { outcome.refused = std::string(reason); };
    m.hooks.pieceDescribed = [&](const PieceFacts& facts) { outcome.facts = facts; };
    outcome.status = RunProgram(main);
    m.hooks = Hooks{};
    return outcome;
}

int RunPiece(const std::string& name, ProgramMain main, const PieceRequest& request) {
    if (std::string why = WhyNotAPiece(request.piece); !why.empty()) {
        std::cerr << name << ": " << why << "\n";
        return kFailed;
    }
    const std::string out = AbsolutePath(request.out);
    if (request.output == PieceOutput::Png) {
        if (std::string why = WhyNotWritable(out, AbsolutePath(request.piece)); !why.empty()) {
            std::cerr << name << ": " << why << "\n";
            return kFailed;
        }
    }
    const std::string directory = DirectoryOf(request.piece);
    if (chdir(directory.c_str()) != 0) {
        std::cerr << name << ": cannot enter " << QuotedName(directory) << ": " << std::strerror(errno) << "\n";
        return kFailed;
    }

    Machine& m = ResetMachine(HeadlessPieceConfig(MachineConfig{}));
    std::optional<std::string> dosName = DosNameOf(BaseOf(request.piece));
    if (!dosName) {
        DropMachine();
        std::cerr << name << ": " << QuotedName(request.piece) << " cannot be seen in its directory\n";
        return kFailed;
    }
    m.config.pieceName = *dosName;
    PieceOutcome outcome = ShowPieceHeadless(main, m);
    DropMachine();
    const std::optional<std::string>& refused = outcome.refused;
    const std::optional<ShownPiece>& shown = outcome.shown;
    const int status = outcome.status;

    if (refused) {
        std::cerr << name << ": " << QuotedName(request.piece) << ": " << *refused << "\n";
        return kFailed;
    }
    if (!shown) {
        std::cerr << name << ": " << QuotedName(request.piece) << " was not shown to its end (status " << status
                  << ")\n";
        return status != 0 ? status : kFailed;
    }
    if (request.output == PieceOutput::Print) {
        if (!shown->text) {
            std::cerr << name << ": " << QuotedName(request.piece) << " is a picture; --png writes it\n";
            return kFailed;
        }
        return Print(name, *shown, request.colours);
    }
    std::string error;
    if (!WritePiecePng(*shown, out, request.pngLevel, error)) {
        std::cerr << name << ": " << error << "\n";
        return kFailed;
    }
    return 0;
}

}  // namespace pc::frontends
