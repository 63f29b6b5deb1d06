// Writing a whole block to a descriptor that blocks: a file, a pipe, standard output.
#pragma once
#include <cerrno>
#include <cstddef>

#include <unistd.h>

namespace pc::frontends {

// Writes all count bytes, again after a signal; false with errno set when it cannot.
// Async-signal-safe.
inline bool WriteAll(int fd, const void* bytes, size_t count) {
    const char* at = static_cast<const char*>(bytes);
    while (count > 0) {
        ssize_t n = write(fd, at, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        at += n;
        count -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace pc::frontends
