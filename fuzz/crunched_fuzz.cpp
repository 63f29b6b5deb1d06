// Bytes as a crunched screen, drawn at a cell the first two bytes pick: nothing past the
// stream may be read and nothing past the 80x25 screen written.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "appgen/console/console_state.h"
#include "appgen/console/crunched_screen.h"
#include "platform/console.h"
#include "platform/machine/machine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace pc::machine;
    if (size < 2 || size > 32767 + 2) return 0;
    Machine& m = ResetMachine(MachineConfig{});
    appgen::ResetConsole();
    std::vector<uint8_t> beyond;
    for (size_t i = pc::kScreenBytes; i < m.video.text.size(); ++i) beyond.push_back(Load(m.video.text[i]));

    const uint8_t column = static_cast<uint8_t>(data[0] % 82), row = static_cast<uint8_t>(data[1] % 27);
    appgen::DrawCrunchedAt(column, row, data + 2, static_cast<int16_t>(size - 2));

    for (size_t i = pc::kScreenBytes; i < m.video.text.size(); ++i)
        if (Load(m.video.text[i]) != beyond[i - pc::kScreenBytes]) std::abort();
    return 0;
}
