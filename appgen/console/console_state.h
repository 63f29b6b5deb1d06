// The console library's state as one record: reset in one call, started once by the program.
#pragma once
#include "appgen/console/adlib.h"
#include "appgen/console/direct_video.h"
#include "appgen/console/keys.h"
#include "appgen/console/note_queue.h"
#include "appgen/console/screen_stack.h"

namespace appgen {

struct ConsoleState {
    DirectVideo video;
    ScreenSaves screens;
    KeyState keys;
    FmCard fm;
    NoteQueue notes;
};

ConsoleState& Console();
// A fresh record: every field at its initial value, every saved screen freed.
void ResetConsole();
// The library's start, before the program's own: finds and resets the FM card, installs the
// note queue, chooses VideoSegment.
void StartConsole();

}  // namespace appgen
