// Bytes through the ANSI interpreter on a fresh machine: the cursor must stay on the screen
// and nothing may be written to text memory past the 80x25 screen.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/console.h"
#include "platform/machine/machine.h"
#include "viewer/ansi_display.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace pc::machine;
    Machine& m = ResetMachine(MachineConfig{});
    viewer::Ansi() = {};
    std::vector<uint8_t> beyond;
    for (size_t i = pc::kScreenBytes; i < m.video.text.size(); ++i) beyond.push_back(Load(m.video.text[i]));

    for (size_t i = 0; i < size; ++i) {
        viewer::AnsiPutChar(data[i]);
        int x = pc::WhereX(), y = pc::WhereY();
        // Column 81 is only ever left by a write into the bottom-right cell.
        if (x < 1 || x > 81 || y < 1 || y > 25 || (x == 81 && y != 25)) std::abort();
        if (pc::WindowRight() != 80) std::abort();
        if (viewer::Ansi().ansiParams.size() > 255) std::abort();
    }
    for (size_t i = pc::kScreenBytes; i < m.video.text.size(); ++i)
        if (Load(m.video.text[i]) != beyond[i - pc::kScreenBytes]) std::abort();
    return 0;
}
