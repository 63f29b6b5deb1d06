// Bytes as a GIF file through the decoder, in each of the picture modes (the first byte picks
// it). The decode must end with a known result, with its file closed, and nothing may be
// written into video memory past the screen.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/machine/machine.h"
#include "viewer/gif_reader.h"
#include "viewer/video_modes.h"

namespace {

struct Mode {
    uint16_t number;
    size_t screenBytes;  // per plane in the planar mode
    int planes;
};
constexpr Mode kModes[] = {
    {0x13, 320 * 200, 1},    {0x101, 640 * 480, 1}, {0x103, 800 * 600, 1},
    {0x105, 1024 * 768, 1},  {0x12, 80 * 480, 4},
};
constexpr size_t kGuardBytes = 4096;

uint8_t fileBuffer[viewer::kGifFileBufferBytes];
const Mode* currentMode = nullptr;

// The decoder reads from the current directory: each run moves into a private one and back,
// so that the corpus and crash files stay where the caller put them.
int callerDirectory = -1, privateDirectory = -1;
std::string privatePath;

void RemovePrivateDirectory() {
    std::remove((privatePath + "/FUZZ.GIF").c_str());
    rmdir(privatePath.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    char shm[] = "/dev/shm/gif_fuzz_XXXXXX", tmp[] = "/tmp/gif_fuzz_XXXXXX";
    const char* directory = mkdtemp(shm);
    if (!directory) directory = mkdtemp(tmp);
    char cwd[PATH_MAX];
    if (!directory || !getcwd(cwd, sizeof cwd)) abort();
    privatePath = directory;
    callerDirectory = open(".", O_RDONLY | O_DIRECTORY);
    privateDirectory = open(directory, O_RDONLY | O_DIRECTORY);
    if (callerDirectory < 0 || privateDirectory < 0) abort();
    std::atexit(RemovePrivateDirectory);

    // A crash inside the decoder happens in the private directory: name the caller's for
    // the crash file unless a prefix was given.
    static std::vector<std::string> words(*argv, *argv + *argc);
    static std::vector<char*> pointers;
    bool prefixed = false;
    for (const std::string& w : words) prefixed |= w.rfind("-artifact_prefix=", 0) == 0;
    if (!prefixed) words.push_back(std::string("-artifact_prefix=") + cwd + "/");
    for (std::string& w : words) pointers.push_back(w.data());
    pointers.push_back(nullptr);
    *argc = static_cast<int>(words.size());
    *argv = pointers.data();

    pc::machine::ResetMachine(pc::machine::MachineConfig{});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const Mode& mode = kModes[data[0] % (sizeof kModes / sizeof kModes[0])];
    if (fchdir(privateDirectory) != 0) abort();
    FILE* f = std::fopen("FUZZ.GIF", "wb");
    if (!f) abort();
    if (size > 1 && std::fwrite(data + 1, 1, size - 1, f) != size - 1) abort();
    std::fclose(f);

    // A mode set clears the whole video memory; only a change of mode pays for it.
    if (currentMode != &mode) {
        if (!viewer::SetVideoMode(mode.number)) abort();
        currentMode = &mode;
    }
    viewer::GifResult result = viewer::DecodeGif("FUZZ.GIF", fileBuffer);
    if (result > viewer::kGifBrokenData || viewer::GifWork().fileOpen) abort();

    const auto& vram = pc::machine::TheMachine().video.vram;
    for (int plane = 0; plane < mode.planes; ++plane) {
        size_t from = static_cast<size_t>(plane) * (mode.planes > 1 ? 65536 : 0) + mode.screenBytes;
        for (size_t at = from; at < from + kGuardBytes && at < vram.size(); ++at)
            if (pc::machine::Load(vram[at]) != 0) abort();
    }
    if (fchdir(callerDirectory) != 0) abort();
    return 0;
}
