// Programs run under a file size limit, as `ulimit -f` or prlimit leaves a user's shell.
#pragma once
#include <cstdint>
#include <string>

namespace test_support {

// The start of a shell command that runs the rest under a limit of the given bytes on every
// file it writes, with SIGXFSZ at its default action (which kills) as a login shell hands it on:
// the test's own process may have it ignored, and its children would inherit that.
inline std::string UnderFileSizeLimit(uint64_t bytes) {
    return "env --default-signal=XFSZ prlimit --fsize=" + std::to_string(bytes) + " -- ";
}

// Environment for a real front end under such a limit: the sound driver whose library starts by
// truncating a shared-memory file to 64 MiB, whatever other driver the machine has.
constexpr const char* kSharedMemorySoundDriver = "SDL_AUDIODRIVER=pulseaudio";

}  // namespace test_support
