#include "platform/pack/start_place.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "platform/frontends/message_text.h"

namespace pc::frontends {

namespace {

std::string Quoted(const std::string& path) { return QuotedName(path); }

// The one path among the arguments, if any; false (and the line) for an option or a second path.
bool OnePath(const std::vector<std::string>& args, const PlaceArgument& kind, std::optional<std::string>& path,
             std::string& error) {
    bool optionsOver = false;
    for (const std::string& arg : args) {
        if (!optionsOver && arg == "--") {
            optionsOver = true;
            continue;
        }
        if (!optionsOver && arg.size() > 1 && arg[0] == '-') {
            error = "unknown argument " + Quoted(arg);
            return false;
        }
        if (path) {
            error = std::string("one ") + kind.name + " at most, but " + Quoted(*path) + " and " + Quoted(arg) +
                    " were given";
            return false;
        }
        path = arg;
    }
    return true;
}

int EnterDirectory(const std::string& path, std::string& error) {
    if (chdir(path.c_str()) == 0) return 0;
    error = "cannot enter " + Quoted(path) + ": " + std::strerror(errno);
    return kPlaceRefusedStatus;
}

// A pack's directory must be listed as well as entered: one that may be entered but not read
// (mode 711) would show an empty list as if it held no art. `path` names it in the line; none
// for the current directory, which is then named by its full path.
int ListDirectory(const std::optional<std::string>& path, std::string& error) {
    DIR* d = opendir(".");
    if (d) {
        closedir(d);
        return 0;
    }
    int e = errno;
    std::string shown = path ? *path : ".";
    char cwd[PATH_MAX];
    if (!path && getcwd(cwd, sizeof cwd)) shown = cwd;
    error = "cannot list " + Quoted(shown) + ": " + std::strerror(e);
    return kPlaceRefusedStatus;
}

// Opens the archive without blocking (a pipe or a device is refused before anything is read)
// and reads it into memory.
int ReadArchiveFile(const std::string& path, const machine::ArchiveLimits& limits, StartPlace& place,
                    std::string& error) {
    const std::string refused = "cannot open the pack " + Quoted(path) + ": ";
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        error = refused + std::strerror(errno);
        return kPlaceRefusedStatus;
    }
    struct stat st {};
    machine::ArchivePack read;
    std::string why;
    machine::ArchiveResult result = machine::ArchiveResult::NotAnArchive;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        int flags = fcntl(fd, F_GETFL);
        if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
        result = machine::ReadArchive(fd, limits, read, why);
    } else {
        why = machine::kNotAnArchiveReason;
    }
    close(fd);
    if (result != machine::ArchiveResult::Read) {
        error = refused + why;
        return kPlaceRefusedStatus;
    }
    place.pack = std::move(read.pack);
    place.leftOut = LeftOutLine(path, read.skips);
    return 0;
}

// The last part of a path, its trailing slashes left out; empty for "." and "..", which name
// the directory only through the current one.
std::string BaseName(const std::string& path) {
    size_t end = path.find_last_not_of('/');
    if (end == std::string::npos) return path.empty() ? "" : "/";
    size_t start = path.find_last_of('/', end);
    std::string base = path.substr(start == std::string::npos ? 0 : start + 1, end + 1 - (start == std::string::npos ? 0 : start + 1));
    return base == "." || base == ".." ? "" : base;
}

std::string CurrentDirectoryName() {
    std::string path(4096, '\0');
    if (!getcwd(path.data(), path.size())) return {};
    path.resize(std::strlen(path.c_str()));
    return BaseName(path);
}

}  // namespace

std::string LeftOutLine(const std::string& path, const machine::ArchiveSkips& skips) {
    struct Kind {
        size_t count;
        const char *one, *many;
    };
    const Kind kinds[] = {
        {skips.special, "link or device", "links or devices"},
        {skips.encrypted, "encrypted file", "encrypted files"},
        {skips.programs, "program", "programs"},
        {skips.unreadable, "name that cannot be read", "names that cannot be read"},
        {skips.outside, "name that leads outside the pack", "names that lead outside the pack"},
    };
    std::string counts;
    for (const Kind& k : kinds) {
        if (k.count == 0) continue;
        counts += (counts.empty() ? "" : ", ") + std::to_string(k.count) + " " + (k.count == 1 ? k.one : k.many);
    }
    return counts.empty() ? "" : "left out of the pack " + Quoted(path) + ": " + counts;
}

int OpenStartPlace(const std::vector<std::string>& args, const PlaceArgument& kind, StartPlace& place,
                   std::string& error, const machine::ArchiveLimits& limits) {
    place = {};
    std::optional<std::string> given;
    if (!OnePath(args, kind, given, error)) return kPlaceUsageStatus;
    place.named = given.has_value();
    if (!given) {
        place.name = CurrentDirectoryName();
        return kind.archives ? ListDirectory(given, error) : 0;
    }
    const std::string& path = *given;
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        if (errno != ENOENT && errno != ENOTDIR) {
            error = "cannot open " + Quoted(path) + ": " + std::strerror(errno);
            return kPlaceRefusedStatus;
        }
        error = std::string(kind.archives ? "no such directory or archive: " : "no such directory: ") + Quoted(path);
        return kPlaceUsageStatus;
    }
    if (S_ISDIR(st.st_mode)) {
        if (int status = EnterDirectory(path, error)) return status;
        place.name = BaseName(path);
        if (place.name.empty()) place.name = CurrentDirectoryName();
        return kind.archives ? ListDirectory(given, error) : 0;
    }
    if (!kind.archives) {
        error = Quoted(path) + " is not a directory";
        return kPlaceUsageStatus;
    }
    int status = ReadArchiveFile(path, limits, place, error);
    place.name = BaseName(path);
    return status;
}

}  // namespace pc::frontends
