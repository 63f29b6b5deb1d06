// Bytes as a GIF file through the decoder, in each of the picture modes (the first byte picks
// it). The decode must end with a known result, with its file closed, and nothing may be
// written into video memory past the screen.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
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

FUZZ_UNCOVERED void CheckPastTheScreen(const Mode& mode) {
    const auto& vram = pc::machine::TheMachine().video.vram;
    for (int plane = 0; plane < mode.planes; ++plane) {
        size_t from = static_cast<size_t>(plane) * (mode.planes > 1 ? 65536 : 0) + mode.screenBytes;
        for (size_t at = from; at < from + kGuardBytes && at < vram.size(); ++at)
            if (pc::machine::Load(vram[at]) != 0) fuzz::Fail("video memory past the screen written");
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::PrivateDirectory::Start(argc, argv, "gif_fuzz");
    pc::machine::ResetMachine(pc::machine::MachineConfig{});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const Mode& mode = kModes[data[0] % (sizeof kModes / sizeof kModes[0])];
    fuzz::PrivateDirectory::Enter();
    fuzz::PrivateDirectory::WriteFile("FUZZ.GIF", data + 1, size - 1);

    // A mode set clears the whole video memory; only a change of mode pays for it.
    if (currentMode != &mode) {
        if (!viewer::SetVideoMode(mode.number)) fuzz::Fail("a picture mode was refused");
        currentMode = &mode;
    }
    viewer::GifResult result = viewer::DecodeGif("FUZZ.GIF", fileBuffer);
    if (result > viewer::kGifBrokenData) fuzz::Fail("a decode gave no known result");
    if (viewer::GifWork().fileOpen) fuzz::Fail("a decode left its file open");

    CheckPastTheScreen(mode);
    fuzz::PrivateDirectory::Leave();
    return 0;
}
