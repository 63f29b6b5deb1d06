/*
 * Builds a web site from a pack in a hidden directory and renames it to the output directory once
 * it is complete, so a failed run leaves no half-made site there. RunGallery lists the pack into a
 * Plan, then RunWorkers forks processes that draw tasks from a shared counter. Each worker writes
 * its pictures, pages and tunes itself and sends a short framed record through its own pipe. The
 * parent collects the records by task number and makes the index from them. An end signal or the
 * first error stops the workers, and the hidden directory is removed.
 */
#include "platform/frontends/gallery/gallery_frontend.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/dos.h"
#include "platform/frontends/gallery/site_pages.h"
#include "platform/frontends/gallery/thumbnail.h"
#include "platform/frontends/gallery/tune_ogg.h"
#include "platform/frontends/host_signals.h"
#include "platform/frontends/host_paths.h"
#include "platform/frontends/message_text.h"
#include "platform/frontends/piece/piece_frontend.h"
#include "platform/frontends/write_all.h"
#include "platform/pack/start_place.h"
#include "platform/machine/machine.h"

namespace pc::frontends {

using namespace pc::machine;

namespace {

constexpr int kFailed = 1;
// PictureOf, ThumbOf, OriginalOf and TuneStem spell these names out in their paths, so a change
// here must be made there too.
constexpr const char* kSiteFolders[] = {"pictures", "thumbs", "files", "music"};

// OUTDIR from the root, its trailing slashes left out: the site takes its place by a rename.
std::string Absolute(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    // The size test above keeps "/" itself, while "site//" becomes "site". With a slash left at
    // the end, lstat would follow a link and WhyNotAnOutDir could not see it.
    return AbsolutePath(path);
}

// Changes ASCII letters only, whatever the locale; other bytes pass as they are.
std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Why OUTDIR cannot take the site, or "": it must be missing, or an empty directory that is not
// a link.
std::string WhyNotAnOutDir(const std::string& given, const std::string& path) {
    // lstat and not stat, so that a link is seen as a link and not as the directory it points to.
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return "";
        return "cannot make the gallery in " + QuotedName(given) + ": " + std::strerror(errno);
    }
    if (S_ISLNK(st.st_mode)) return QuotedName(given) + " is a link: the gallery goes into a new or empty directory";
    if (!S_ISDIR(st.st_mode)) return QuotedName(given) + " is not a directory: the gallery goes into a new or empty directory";
    DIR* d = opendir(path.c_str());
    if (!d) return "cannot make the gallery in " + QuotedName(given) + ": " + std::strerror(errno);
    bool empty = true;
    while (dirent* e = readdir(d))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) empty = false;
    closedir(d);
    if (!empty) return QuotedName(given) + " is not empty: the gallery goes into a new or empty directory";
    return "";
}

// --- what the site holds ----------------------------------------------------------------------
struct PackFile {
    std::string dosName, hostName, kind;
};

struct Plan {
    MachineConfig config;   // the pack as every run of the program sees it
    std::string site;       // the directory the site is built in
    std::string packName;   // as text
    std::vector<PackFile> pieces, tunes;
    std::string descriptionName;  // the DOS name of the file whose picture heads the index
    std::vector<std::string> links;  // the DOS names of the links left out
};

// Counts from 1 with at least four digits: piece 0 is "0001" and piece 9999 is "10000". The page,
// picture, thumbnail and copy of a piece share this stem, which keeps host names out of the site's
// file names.
std::string Stem(size_t piece) {
    char stem[32];
    std::snprintf(stem, sizeof stem, "%04zu", piece + 1);
    return stem;
}
std::string PageOf(size_t piece) { return "piece-" + Stem(piece) + ".html"; }
std::string PictureOf(size_t piece) { return "pictures/" + Stem(piece) + ".png"; }
std::string ThumbOf(size_t piece) { return "thumbs/" + Stem(piece) + ".png"; }
// The kinds are the viewer's extensions, letters only, so the copy's name stays plain ASCII.
std::string OriginalOf(const Plan& plan, size_t piece) {
    return "files/" + Stem(piece) + "." + Lower(plan.pieces[piece].kind);
}
// Cuts the name at its first dot and adds no extension: "THEME.MOD" gives "music/theme", to which
// the callers add ".mod" or ".ogg".
std::string TuneStem(const PackFile& tune) { return "music/" + Lower(tune.dosName.substr(0, tune.dosName.find('.'))); }

// The files of the program's kinds in the view's order, a kind after another; and its tunes.
// A link is left out: the site is published, and the link's target may be any file of the
// user's (the viewer itself shows what a link names, as DOS sees its target).
void ListPack(const ProgramAbout& about, Plan& plan) {
    // Reads the view of the current machine, so RunGallery resets a machine before the call.
    // Without a view the lists stay empty, and the index is still made.
    std::shared_ptr<const DirectoryView> view = CurrentDirectoryView();
    if (!view) return;
    auto isFile = [&plan](const DosName& n) {
        // The link test comes last, so that plan.links gets only names that were wanted and are
        // not directories; those are the ones RunGallery tells the user about.
        std::optional<DosEntry> entry = Describe(n);
        if (!entry || (entry->attributes & pc::attr::kDirectory)) return false;
        if (!TheDisk().IsLink(n.hostName)) return true;
        plan.links.push_back(n.dosName);
        return false;
    };
    for (const char* kind : about.pieceKinds) {
        const std::string suffix = std::string(".") + kind;
        for (const DosName& n : view->names)
            if (n.dosName.size() > suffix.size() && n.dosName.ends_with(suffix) && isFile(n))
                plan.pieces.push_back({n.dosName, n.hostName, kind});
    }
    for (const char* tune : about.pieceTunes) {
        // Tunes are looked up by their exact DOS name; one the pack does not have is passed over
        // without a message.
        auto found = view->byDosName.find(tune);
        if (found != view->byDosName.end() && isFile(view->names[found->second]))
            plan.tunes.push_back({tune, view->names[found->second].hostName, "MOD"});
    }
}

// --- files of the site ------------------------------------------------------------------------
int CreateNew(const std::string& path) {
    // O_EXCL makes an existing name an error, so two tasks that came to the same path would fail
    // instead of overwriting each other. Gives -1 with the reason in errno.
    return open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}

bool WriteNewFile(const std::string& path, std::string_view bytes, std::string& error) {
    int fd = CreateNew(path);
    bool ok = fd >= 0 && WriteAll(fd, bytes.data(), bytes.size());
    // Kept before close, which may set errno anew. A failing close counts as a failed write, since
    // some errors show only there, but it does not replace an earlier reason.
    int e = errno;
    if (fd >= 0 && close(fd) != 0 && ok) {
        ok = false;
        e = errno;
    }
    if (!ok) error = "cannot write " + QuotedName(path) + ": " + std::strerror(e);
    return ok;
}

// Copies a file of the pack, through the DOS file services, to a new file of the site.
bool CopyPackFile(const std::string& dosName, const std::string& path, uint64_t& bytes, std::string& error,
                  std::string* kept = nullptr) {
    // Needs a machine that shows the pack, so the callers copy between ResetMachine and
    // DropMachine. On failure a partly written file may stay behind; the error ends the whole
    // gallery, and its directory is removed with it.
    pc::BlockFile f;
    if (int e = pc::TryReset(f, dosName); e != 0) {
        error = "cannot read " + dosName + " of the pack (DOS error " + std::to_string(e) + ")";
        return false;
    }
    int fd = CreateNew(path);
    if (fd < 0) {
        error = "cannot write " + QuotedName(path) + ": " + std::strerror(errno);
        pc::TryClose(f);
        return false;
    }
    std::vector<uint8_t> block(1 << 16);
    bytes = 0;
    bool ok = true;
    for (;;) {
        size_t got = 0;
        if (int e = pc::TryBlockRead(f, block.data(), block.size(), got); e != 0) {
            error = "cannot read " + dosName + " of the pack (DOS error " + std::to_string(e) + ")";
            ok = false;
            break;
        }
        // A read of 0 bytes without an error is the end of the file; an empty file gives an empty
        // copy and a count of 0.
        if (got == 0) break;
        if (!WriteAll(fd, block.data(), got)) {
            error = "cannot write " + QuotedName(path) + ": " + std::strerror(errno);
            ok = false;
            break;
        }
        // Lets DoTune have the module in memory as well, without reading the pack a second time.
        if (kept) kept->append(reinterpret_cast<const char*>(block.data()), got);
        bytes += got;
    }
    pc::TryClose(f);
    if (close(fd) != 0 && ok) {
        error = "cannot write " + QuotedName(path) + ": " + std::strerror(errno);
        ok = false;
    }
    return ok;
}

// --- what a worker tells --------------------------------------------------------------------
// A record is its length, then fields, each its length and bytes.
class Record {
public:
    Record& Put(std::string_view field) {
        PutLength(field.size());
        bytes_.append(field);
        return *this;
    }
    // Numbers travel as decimal text: 640 is a field of three bytes, which RecordReader::Number
    // turns back.
    Record& Put(int64_t number) { return Put(std::to_string(number)); }
    // Puts the length of all the fields in front, so that the parent can tell in a stream of bytes
    // where a record ends.
    std::string Framed() const {
        std::string out;
        AppendLength(out, bytes_.size());
        return out + bytes_;
    }

private:
    // Four bytes, lowest first: a length of 300 is written as 44, 1, 0, 0. RecordReader::LengthAt
    // must read it in the same order.
    static void AppendLength(std::string& out, size_t length) {
        for (int i = 0; i < 4; ++i) out += static_cast<char>(length >> (8 * i) & 0xFF);
    }
    void PutLength(size_t length) { AppendLength(bytes_, length); }
    std::string bytes_;
};

// Takes the fields in the order they were put; there are no names or types to check against. It
// holds only a view, so the string it was made from must outlive it.
class RecordReader {
public:
    explicit RecordReader(std::string_view bytes) : bytes_(bytes) {}
    std::string Text() {
        // Past the last field this gives an empty text, and Number then gives 0. A length greater
        // than what is left is cut to the bytes there are.
        if (bytes_.size() < 4) return {};
        size_t length = LengthAt(bytes_);
        std::string field(bytes_.substr(4, length));
        bytes_.remove_prefix(std::min(bytes_.size(), 4 + length));
        return field;
    }
    int64_t Number() { return std::atoll(Text().c_str()); }
    std::string_view Rest() const { return bytes_; }  // the fields not read yet
    // The caller must make sure that at least 4 bytes are there, as Text and RunWorkers do before
    // they call it.
    static size_t LengthAt(std::string_view bytes) {
        size_t length = 0;
        for (int i = 0; i < 4; ++i) length |= static_cast<size_t>(static_cast<uint8_t>(bytes[static_cast<size_t>(i)])) << (8 * i);
        return length;
    }

private:
    std::string_view bytes_;
};

// A piece's record: task, error ("" when done), thumbnail width and height (0 for none),
// picture width and height, why it has none, SAUCE title and author.
std::string DoPiece(const Plan& plan, ProgramMain main, size_t task, size_t i) {
    const PackFile& file = plan.pieces[i];
    Record record;
    record.Put(static_cast<int64_t>(task));
    // Adds the error as the second field, so it may be used only while the record holds nothing
    // but the task number.
    auto failed = [&](const std::string& error) { return record.Put(error).Framed(); };

    MachineConfig config = HeadlessPieceConfig(plan.config);
    config.pieceName = file.dosName;
    Machine& m = ResetMachine(config);
    PieceOutcome outcome = ShowPieceHeadless(main, m);
    // The original is copied while the DOS file services still show the pack.
    uint64_t bytes = 0;
    std::string error;
    // Copied even when the viewer showed no picture, as the page links to the original in every
    // case.
    bool copied = CopyPackFile(file.dosName, plan.site + "/" + OriginalOf(plan, i), bytes, error);
    DropMachine();
    if (!copied) return failed(error);

    SitePiece page;
    page.packName = plan.packName;
    page.name = NameAsText(file.hostName);
    page.original = OriginalOf(plan, i);
    page.originalBytes = bytes;
    page.facts = outcome.facts;
    page.position = i + 1;
    page.count = plan.pieces.size();
    // The neighbours come from the plan alone, so a page can be written before the pieces next to
    // it are done. The first piece has no previous link and the last no next one.
    if (i > 0) page.previous = SiteLink{PageOf(i - 1), NameAsText(plan.pieces[i - 1].hostName)};
    if (i + 1 < plan.pieces.size()) page.next = SiteLink{PageOf(i + 1), NameAsText(plan.pieces[i + 1].hostName)};
    std::optional<SiteImage> thumb;
    if (outcome.shown) {
        const ShownPiece& shown = *outcome.shown;
        if (!WritePiecePng(shown, plan.site + "/" + PictureOf(i), kPiecePngLevel, error, false)) return failed(error);
        page.picture = SiteImage{PictureOf(i), PixelWidth(shown), PixelHeight(shown)};
        ShownPiece small = Thumbnail(shown);
        if (!WritePiecePng(small, plan.site + "/" + ThumbOf(i), kPiecePngLevel, error, false)) return failed(error);
        thumb = SiteImage{ThumbOf(i), small.picture.width, small.picture.height};
    } else if (outcome.refused) {
        // A piece without a picture does not fail the gallery: its page says why, and the sizes in
        // its record are 0.
        page.whyNoPicture = *outcome.refused;
    } else {
        page.whyNoPicture = "the viewer ended before it was shown (status " + std::to_string(outcome.status) + ")";
    }
    if (!WriteNewFile(plan.site + "/" + PageOf(i), PiecePage(page), error)) return failed(error);
    // The empty error field means success. From here on the order of the fields is the order in
    // which IndexOf reads them; change both together.
    record.Put("");
    record.Put(thumb ? thumb->width : 0).Put(thumb ? thumb->height : 0);
    record.Put(page.picture ? page.picture->width : 0).Put(page.picture ? page.picture->height : 0);
    record.Put(page.whyNoPicture);
    record.Put(page.facts ? page.facts->title : "").Put(page.facts ? page.facts->author : "");
    return record.Framed();
}

// A tune's record: task, error ("" when done), and why it is left out ("" when it is in).
std::string DoTune(const Plan& plan, size_t task, size_t t) {
    const PackFile& tune = plan.tunes[t];
    Record record;
    record.Put(static_cast<int64_t>(task));
    MachineConfig config = plan.config;
    ResetMachine(config);
    std::string module, error;
    uint64_t bytes = 0;
    bool copied = CopyPackFile(tune.dosName, plan.site + "/" + TuneStem(tune) + ".mod", bytes, error, &module);
    DropMachine();
    if (!copied) return record.Put(error).Framed();
    const std::string ogg = plan.site + "/" + TuneStem(tune) + ".ogg";
    int fd = CreateNew(ogg);
    if (fd < 0) return record.Put("cannot write " + QuotedName(ogg) + ": " + std::strerror(errno)).Framed();
    std::string why;
    // A tune that cannot be encoded is no error of the gallery: its .ogg is removed and the reason
    // goes into the record's third field, which makes IndexOf skip the tune. A failed copy above,
    // by contrast, fails the whole run.
    bool encoded = WriteTuneOgg(module, fd, why);
    if (close(fd) != 0 && encoded) {
        encoded = false;
        why = std::strerror(errno);
    }
    if (!encoded) unlink(ogg.c_str());
    return record.Put("").Put(encoded ? "" : why).Framed();
}

// --- the workers ----------------------------------------------------------------------------
volatile sig_atomic_t endSignal = 0;
int endPipeWrite = -1;

// The signal arrives on the end pipe as its own number, as on every wake pipe.
void NoteEnd(int signalNumber) {
    endSignal = signalNumber;
    // The handler may run between a failed call and the reading of its errno, so errno is put back
    // as it was. A failed write changes nothing, because endSignal is already set.
    int saved = errno;
    auto byte = static_cast<uint8_t>(signalNumber);
    if (endPipeWrite >= 0 && write(endPipeWrite, &byte, 1) < 0) {
    }
    errno = saved;
}

int Processors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    // Counts the processors this process may run on, which can be fewer than the machine has:
    // bound to 2 of 8, it gives 2. The number online is the fallback when the call fails.
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<int>(online) : 1;
}

struct Worker {
    pid_t pid = -1;
    // The read end of the worker's pipe, -1 once it is closed.
    int fd = -1;
    // Bytes read but not yet a whole record.
    std::string buffer;
};

// Runs in the child and does not return. It leaves by _exit so that exit handlers and output
// buffers inherited from the parent are not run or flushed a second time.
[[noreturn]] void WorkerMain(const Plan& plan, ProgramMain main, std::atomic<uint32_t>* next, int fd) {
    const size_t tunes = plan.tunes.size(), tasks = tunes + plan.pieces.size();
    for (;;) {
        // fetch_add gives each number to one worker only, so quick workers simply take more tasks.
        // Numbers below `tunes` are tunes and the rest pieces: with 2 tunes and 3 pieces, task 3
        // is piece 1 (counted from 0), and 5 ends the worker.
        uint32_t task = next->fetch_add(1);
        if (task >= tasks) break;
        std::string record = task < tunes ? DoTune(plan, task, task) : DoPiece(plan, main, task, task - tunes);
        if (!WriteAll(fd, record.data(), record.size())) _exit(kFailed);
    }
    _exit(0);
}

// What the workers told, by task: each record's fields after the task, none while untold.
using Results = std::vector<std::optional<std::string>>;

class Progress {
public:
    // Shows the count only when standard error is a terminal, so a log file gets no carriage
    // returns.
    Progress(size_t total) : total_(total), shown_(isatty(STDERR_FILENO)) {}
    void Done() {
        ++done_;
        if (shown_) std::fprintf(stderr, "\rgallery: %zu/%zu pieces", done_, total_);
    }
    void End() {
        if (shown_ && total_ > 0) std::fprintf(stderr, "\n");
    }

private:
    size_t total_, done_ = 0;
    bool shown_;
};

// Runs the tasks on `jobs` worker processes; false with the line when one failed, or 128 +
// the signal in `ended` when an end signal came.
bool RunWorkers(const Plan& plan, ProgramMain main, int jobs, Results& results, std::string& error, int& ended) {
    const size_t tunes = plan.tunes.size(), tasks = tunes + plan.pieces.size();
    results.assign(tasks, std::nullopt);
    if (tasks == 0) return true;
    // MAP_SHARED keeps this one counter common to the parent and its children after fork; in
    // ordinary memory each child would count on its own copy and do all the tasks.
    void* shared = mmap(nullptr, sizeof(std::atomic<uint32_t>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED) {
        error = std::string("cannot share the work: ") + std::strerror(errno);
        return false;
    }
    auto* next = new (shared) std::atomic<uint32_t>(0);
    WakePipe endPipe;
    if (!endPipe.Ok()) {
        error = std::string("cannot start the workers: ") + std::strerror(errno);
        munmap(shared, sizeof(std::atomic<uint32_t>));
        return false;
    }
    endPipeWrite = endPipe.WriteEnd();
    std::optional<SignalCatch> endCatch(std::in_place, kEndingSignals, NoteEnd);
    // Text still in the buffers would otherwise be copied into each child by fork.
    std::fflush(stdout);
    std::fflush(stderr);

    std::vector<Worker> workers;
    // No more workers than tasks: 8 jobs for 3 tasks start 3.
    const int count = static_cast<int>(std::min<size_t>(static_cast<size_t>(jobs), tasks));
    for (int w = 0; w < count && error.empty(); ++w) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) {
            error = std::string("cannot start the workers: ") + std::strerror(errno);
            break;
        }
        pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            endCatch.reset();  // a worker ends by a signal as the gallery was started to
            WorkerMain(plan, main, next, fds[1]);
        }
        // The parent must close its write end before the next fork: otherwise it and later workers
        // would hold the pipe open, and the end of this worker would not show as the end of the
        // file.
        close(fds[1]);
        if (pid < 0) {
            close(fds[0]);
            error = std::string("cannot start the workers: ") + std::strerror(errno);
            break;
        }
        workers.push_back({pid, fds[0], {}});
    }

    Progress progress(plan.pieces.size());
    size_t open = workers.size();
    std::vector<char> block(1 << 16);
    while (open > 0 && error.empty() && !endSignal) {
        // The end pipe is polled too, for a signal that comes after the loop's test of endSignal
        // but before poll: its byte makes poll return at once. The byte is not read, since the
        // loop ends on endSignal.
        std::vector<pollfd> polled{{endPipe.ReadEnd(), POLLIN, 0}};
        for (const Worker& w : workers)
            if (w.fd >= 0) polled.push_back({w.fd, POLLIN, 0});
        if (poll(polled.data(), polled.size(), -1) < 0 && errno != EINTR) {
            error = std::string("cannot wait for the workers: ") + std::strerror(errno);
            break;
        }
        for (Worker& w : workers) {
            if (w.fd < 0) continue;
            auto p = std::find_if(polled.begin(), polled.end(), [&](const pollfd& q) { return q.fd == w.fd; });
            // A hang-up is read like data, because records may still be in the pipe when its
            // worker has gone; only a read of 0 bytes closes it.
            if (p == polled.end() || !(p->revents & (POLLIN | POLLHUP | POLLERR))) continue;
            ssize_t n = read(w.fd, block.data(), block.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                close(w.fd);
                w.fd = -1;
                --open;
                continue;
            }
            w.buffer.append(block.data(), static_cast<size_t>(n));
            // One read may bring part of a record or several. With a length of 30 and only 20
            // bytes after it, the rest is awaited; whole records are taken off the front one by
            // one.
            while (w.buffer.size() >= 4 && w.buffer.size() >= 4 + RecordReader::LengthAt(w.buffer)) {
                size_t length = RecordReader::LengthAt(w.buffer);
                std::string body = w.buffer.substr(4, length);
                w.buffer.erase(0, 4 + length);
                RecordReader reader(body);
                size_t task = static_cast<size_t>(reader.Number());
                // Stored before the error field is read, so the stored text begins with that
                // field, and IndexOf has to read past it first.
                if (task < tasks) results[task] = std::string(reader.Rest());
                std::string failure = reader.Text();
                // The first failure is kept; it also ends the outer loop after this pass.
                if (!failure.empty() && error.empty()) error = failure;
                if (task >= tunes) progress.Done();
            }
        }
    }
    progress.End();
    // None of the workers has been waited for yet, so even the pid of one that has ended still
    // belongs to it and cannot name another process.
    if (endSignal || !error.empty())
        for (const Worker& w : workers) kill(w.pid, SIGTERM);
    for (Worker& w : workers) {
        if (w.fd >= 0) close(w.fd);
        int status = 0;
        while (waitpid(w.pid, &status, 0) < 0 && errno == EINTR) {
        }
        // The exit status is judged only when nothing else went wrong: after the SIGTERM above, an
        // end by signal is expected and must not hide the real reason.
        if (error.empty() && !endSignal && !(WIFEXITED(status) && WEXITSTATUS(status) == 0))
            error = WIFSIGNALED(status) ? "a worker ended by signal " + std::to_string(WTERMSIG(status))
                                        : "a worker ended with status " + std::to_string(WEXITSTATUS(status));
    }
    // The handler goes first, then the descriptor it writes to; the pipe itself is closed only
    // when the function returns.
    endCatch.reset();
    endPipeWrite = -1;
    munmap(shared, sizeof(std::atomic<uint32_t>));
    if (endSignal) {
        ended = endSignal;
        endSignal = 0;
        return false;
    }
    // A clean exit of every worker is not enough: each task must have its record, since IndexOf
    // reads them all without asking again.
    if (error.empty())
        for (const auto& record : results)
            if (!record) error = "a worker ended before its pieces were done";
    return error.empty();
}

// --- the whole site ---------------------------------------------------------------------------
std::string IndexOf(const Plan& plan, const Results& results, std::vector<std::string>& leftOutTunes) {
    SiteIndex index;
    index.packName = plan.packName;
    for (size_t t = 0; t < plan.tunes.size(); ++t) {
        RecordReader fields(*results[t]);
        // Reads past the error field, which is empty in a run that succeeded.
        fields.Text();
        std::string why = fields.Text();
        if (!why.empty()) {
            leftOutTunes.push_back(plan.tunes[t].dosName + " is left out of the gallery: " + why);
            continue;
        }
        index.tunes.push_back({TuneStem(plan.tunes[t]) + ".ogg", TuneStem(plan.tunes[t]) + ".mod", plan.tunes[t].dosName});
    }
    for (size_t i = 0; i < plan.pieces.size(); ++i) {
        RecordReader fields(*results[plan.tunes.size() + i]);
        fields.Text();
        SiteTile tile;
        tile.page = PageOf(i);
        tile.name = NameAsText(plan.pieces[i].hostName);
        // The declarators run from left to right, so the width is read before the height, as
        // DoPiece put them.
        int thumbWidth = static_cast<int>(fields.Number()), thumbHeight = static_cast<int>(fields.Number());
        int width = static_cast<int>(fields.Number()), height = static_cast<int>(fields.Number());
        tile.whyNoThumb = fields.Text();
        tile.title = fields.Text();
        tile.author = fields.Text();
        if (thumbWidth > 0) tile.thumb = SiteImage{ThumbOf(i), thumbWidth, thumbHeight};
        // The picture that heads the index is the full one, not the thumbnail, and needs a piece
        // that was drawn: a width of 0 leaves the index without it.
        if (!index.description && width > 0 && plan.pieces[i].dosName == plan.descriptionName)
            index.description = SiteImage{PictureOf(i), width, height};
        index.tiles.push_back(std::move(tile));
    }
    return IndexPage(index);
}

// Runs before the workers start, as they create files in these folders but no folders.
bool MakeSiteFolders(const std::string& site, std::string& error) {
    for (const char* folder : kSiteFolders) {
        std::string path = site + "/" + folder;
        if (mkdir(path.c_str(), 0777) != 0) {
            error = "cannot make " + QuotedName(path) + ": " + std::strerror(errno);
            return false;
        }
    }
    return true;
}

}  // namespace

int RunGallery(const std::string& name, const ProgramAbout& about, const GalleryRequest& request) {
    const ProgramMain main = about.pieceMain;
    const std::string out = Absolute(request.outDir);
    // Asked early, to refuse before any work is done; the rename at the end decides again.
    if (std::string why = WhyNotAnOutDir(request.outDir, out); !why.empty()) {
        std::cerr << name << ": " << why << "\n";
        return kFailed;
    }
    StartPlace place;
    std::string error;
    if (int status = OpenStartPlace({"--", request.pack}, kPackArgument, place, error)) {
        std::cerr << name << ": " << error << "\n";
        return status;
    }

    // Must be complete before RunWorkers forks: each worker has its own copy, and later changes
    // would not reach it.
    Plan plan;
    plan.config.clock = ClockKind::Virtual;
    plan.config.hasAudio = false;
    plan.config.pack = place.pack;
    plan.config.packNamed = true;
    plan.packName = NameAsText(place.name);
    // Beside OUTDIR, hidden, and only the user's until it takes OUTDIR's place.
    plan.site = DirectoryOf(out) + "/." + BaseOf(out) + ".gallery-" + std::to_string(getpid());
    // A sibling of OUTDIR lies on the same file system as a rule, which rename needs. For
    // /home/u/site and process 4321 it is /home/u/.site.gallery-4321. mkdir refuses a name that
    // exists, so nothing left there gets mixed in.
    if (mkdir(plan.site.c_str(), 0700) != 0) {
        std::cerr << name << ": cannot make the gallery in " << QuotedName(request.outDir) << ": " << std::strerror(errno)
                  << "\n";
        return kFailed;
    }
    // For failures from here on, when there is a directory to remove; the returns above come
    // before it exists. The error code keeps remove_all from throwing, and an empty line prints
    // nothing.
    auto fail = [&](const std::string& line, int status = kFailed) {
        std::error_code ignored;
        std::filesystem::remove_all(plan.site, ignored);
        if (!line.empty()) std::cerr << name << ": " << line << "\n";
        return status;
    };
    if (!MakeSiteFolders(plan.site, error)) return fail(error);
    // This machine serves only to list the pack and is dropped before the fork; the workers reset
    // one of their own for each task.
    ResetMachine(plan.config);
    plan.descriptionName = about.pieceDescription;
    ListPack(about, plan);
    DropMachine();

    Results results;
    int ended = 0;
    const int jobs = request.jobs > 0 ? request.jobs : Processors();
    if (!RunWorkers(plan, main, jobs, results, error, ended)) {
        if (ended) {
            fail("");
            // Ends by the signal's default action, so that the caller, a shell for instance, sees
            // a process ended by that signal. The return is for the case that raise comes back:
            // 130 for SIGINT.
            signal(ended, SIG_DFL);
            raise(ended);
            return 128 + ended;
        }
        return fail(error);
    }
    std::vector<std::string> leftOutTunes;
    if (!WriteNewFile(plan.site + "/" + kSiteIndexFile, IndexOf(plan, results, leftOutTunes), error) ||
        !WriteNewFile(plan.site + "/" + kSiteStyleFile, kSiteStyle, error) ||
        !WriteNewFile(plan.site + "/" + kSiteScriptFile, kSiteScript, error))
        return fail(error);

    // Every file of the site on the disk at once, then the site in OUTDIR's place: an empty
    // directory there is replaced, anything else that came meanwhile stays and refuses it.
    int site = open(plan.site.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (site >= 0) {
        syncfs(site);
        close(site);
    }
    // The mask can be read only by setting it, so it is set to 0 and put back at once. The
    // directory was made with 0700 and now gets the usual rights: a mask of 022 gives 0755.
    mode_t mask = umask(0);
    umask(mask);
    chmod(plan.site.c_str(), 0777 & ~mask);
    if (rename(plan.site.c_str(), out.c_str()) != 0) {
        // Kept because building the message may change errno. Either of the two codes below may
        // stand for a directory that is not empty.
        int e = errno;
        if (e == ENOTEMPTY || e == EEXIST)
            return fail(QuotedName(request.outDir) + " is not empty: the gallery goes into a new or empty directory");
        return fail("cannot make the gallery in " + QuotedName(request.outDir) + ": " + std::strerror(e));
    }
    // What was left out is told only now that the site is in place; none of it changes the status
    // of 0.
    for (const std::string& link : plan.links)
        std::cerr << name << ": " << link
                  << " is left out of the gallery: it is a link, whose target may lie outside the pack\n";
    for (const std::string& line : leftOutTunes) std::cerr << name << ": " << line << "\n";
    if (!place.leftOut.empty()) std::cerr << name << ": " << place.leftOut << "\n";
    return 0;
}

}  // namespace pc::frontends
