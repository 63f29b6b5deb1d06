// The viewer's program-wide state: each module's record, one instance for the whole run, and
// one reset that puts every field back to its initial value.
#pragma once
#include "viewer/ansi_display.h"
#include "viewer/colour_text.h"
#include "viewer/file_list.h"
#include "viewer/gif_reader.h"
#include "viewer/gif_view.h"
#include "viewer/music_player.h"
#include "viewer/palette_effects.h"
#include "viewer/scroll_back.h"
#include "viewer/settings.h"
#include "viewer/video_modes.h"

namespace viewer {

struct ViewerState {
    ViewerSettings settings;
    ListState list;
    AnsiInterpreter ansi;
    ColourTextState colour;
    PaletteState palettes;
    VideoModeState videoModes;
    GifViewState gifView;
    GifReaderState gifReader;
    MusicPlayerState music;
    ScrollBackState scrollBack;
};

// The record itself, for the modules' own accessors (Settings(), Ansi(), ...): a plain object
// at namespace scope, so that the paths every character takes have no first-use check.
extern ViewerState viewerState;

ViewerState& Viewer();
// Every module's record back to its initial value.
void ResetViewer();

}  // namespace viewer
