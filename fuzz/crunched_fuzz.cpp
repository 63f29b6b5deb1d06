// Bytes as a crunched screen, drawn at a cell the first two bytes pick: nothing past the
// stream may be read and nothing past the 80x25 screen written.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "appgen/console/console_state.h"
#include "appgen/console/crunched_screen.h"
#include "fuzz/fuzz_support.h"
#include "platform/machine/machine.h"

namespace {
std::vector<uint8_t> freshPastTheScreen;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    freshPastTheScreen = fuzz::TextPastTheScreen(pc::machine::ResetMachine(pc::machine::MachineConfig{}));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace pc::machine;
    if (size < 2 || size > 32767 + 2) return 0;
    Machine& m = ResetMachine(MachineConfig{});
    appgen::ResetConsole();

    const uint8_t column = static_cast<uint8_t>(data[0] % 82), row = static_cast<uint8_t>(data[1] % 27);
    appgen::DrawCrunchedAt(column, row, data + 2, static_cast<int16_t>(size - 2));

    if (fuzz::TextPastTheScreen(m) != freshPastTheScreen) fuzz::Fail("text memory past the screen written");
    return 0;
}
