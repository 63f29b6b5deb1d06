// The libraries under SDL (sound servers, ALSA, Wayland) write their own complaints to
// standard error when a device or display is missing; while SDL looks for them, standard
// error goes nowhere, and the caller gives one line of its own instead.
#pragma once
#include <fcntl.h>
#include <unistd.h>

namespace pc::frontends {

class QuietStandardError {
public:
    QuietStandardError() : saved_(dup(STDERR_FILENO)) {
        int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
        if (null >= 0) close(null);
    }
    ~QuietStandardError() {
        if (saved_ < 0) return;
        dup2(saved_, STDERR_FILENO);
        close(saved_);
    }
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;

private:
    int saved_;
};

}  // namespace pc::frontends
