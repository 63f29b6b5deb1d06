#include "appgen/console/console_state.h"

#include <optional>

namespace appgen {

namespace {
// Built in place: the note queue's atomics can be neither copied nor moved.
std::optional<ConsoleState> state{std::in_place};
}

ConsoleState& Console() { return *state; }

void ResetConsole() { state.emplace(); }

void StartConsole() {
    ConsoleState& s = Console();
    s.fm.AdLibPresent = DetectAdLib();
    if (s.fm.AdLibPresent) ResetAdLib();
    InstallNoteQueue();
    ChooseVideoSegment();
}

}  // namespace appgen
