// Bytes as a text-art file shown by the viewer's display: read line by line and piece by
// piece as the display reads its files (its SAUCE record too), with a key waiting for the
// closing prompt. The prompt must take the key, the blink must be back on, and nothing may be
// written to text memory past the 80x25 screen. The same bytes then go through the interpreter
// one at a time, where the cursor must stay on the screen after every one.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/console.h"
#include "platform/machine/machine.h"
#include "viewer/ansi_display.h"
#include "viewer/colour_text.h"
#include "viewer/settings.h"
#include "viewer/viewer_state.h"

namespace {

using fuzz::PrivateDirectory;

std::vector<uint8_t> freshPastTheScreen;

pc::machine::Machine& Fresh() {
    pc::machine::Machine& m = pc::machine::ResetMachine(pc::machine::MachineConfig{});
    viewer::ResetViewer();
    return m;
}

FUZZ_UNCOVERED void CheckCursor() {
    int x = pc::WhereX(), y = pc::WhereY();
    // Column 81 is only ever left by a write into the bottom-right cell.
    if (x < 1 || x > 81 || y < 1 || y > 25 || (x == 81 && y != 25)) fuzz::Fail("cursor off the screen");
    if (pc::WindowRight() != 80) fuzz::Fail("right edge left moved");
    if (viewer::Ansi().ansiParams.size() > 255) fuzz::Fail("parameters past 255");
}

// Whatever its SAUCE record says, a piece leaves the blink on and no rows kept.
FUZZ_UNCOVERED void CheckAfterThePiece(const pc::machine::Machine& m) {
    if (!m.video.blinkEnabled.load()) fuzz::Fail("the blink left off after the piece");
    if (m.hooks.scrolledRow || !viewer::ScrollBack().keptRows.empty()) fuzz::Fail("rows still kept after the piece");
}

FUZZ_UNCOVERED void CheckPastTheScreen(const pc::machine::Machine& m) {
    if (fuzz::TextPastTheScreen(m) != freshPastTheScreen) fuzz::Fail("text memory past the screen written");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    PrivateDirectory::Start(argc, argv, "ansi_fuzz");
    freshPastTheScreen = fuzz::TextPastTheScreen(Fresh());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PrivateDirectory::Enter();
    PrivateDirectory::WriteFile("FUZZ.ANS", data, size);
    pc::machine::Machine& shown = Fresh();
    pc::machine::PushKey(shown, ' ', 57);
    viewer::ShowTextArt("FUZZ    .ANS");
    if (pc::machine::KeyWaiting(shown)) fuzz::Fail("the closing prompt took no key");
    CheckAfterThePiece(shown);
    CheckPastTheScreen(shown);
    CheckCursor();
    PrivateDirectory::Leave();

    pc::machine::Machine& fed = Fresh();
    for (size_t i = 0; i < size; ++i) {
        viewer::AnsiPutChar(data[i]);
        CheckCursor();
    }
    CheckPastTheScreen(fed);
    return 0;
}
