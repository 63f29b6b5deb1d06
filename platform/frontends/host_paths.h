// Paths as the front ends take them from the command line: made absolute against the
// directory the program started in, and split into their directory and last part.
#pragma once
#include <climits>
#include <string>

#include <unistd.h>

namespace pc::frontends {

// The path from the root: a relative one is taken from the current directory (unchanged when
// that cannot be had).
inline std::string AbsolutePath(const std::string& path) {
    if (path.empty() || path[0] == '/') return path;
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd)) return path;
    return std::string(cwd) + "/" + path;
}

// The directory a path names its last part in: "." for a bare name, "/" for one at the root.
inline std::string DirectoryOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The last part of a path.
inline std::string BaseOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace pc::frontends
