/*
 * Runs the viewer from start-up to exit: MorvantiMain sets the defaults, looks for the companion
 * files, starts the music, builds the list and draws the screen, then stays in KeyLoop until Esc
 * and ends with ShutDown. The main screen is a stored image with the current settings written over
 * it, so after anything that covers it DrawMainScreen comes first and DrawWindow puts the list
 * back on top. Settings() and List() carry the state between the functions.
 */
#include "viewer/shell.h"

#include <string>

#include "platform/console.h"
#include "platform/dos.h"
#include "platform/keyboard.h"
#include "platform/timer.h"
#include "viewer/ansi_display.h"
#include "viewer/colour_text.h"
#include "viewer/file_list.h"
#include "viewer/gif_view.h"
#include "viewer/morvanti.h"
#include "viewer/music_player.h"
#include "viewer/palette_effects.h"
#include "viewer/screen_images.h"
#include "viewer/settings.h"

namespace viewer {

namespace {

const std::string kW = "\x03W", kX = "\x03X", kY = "\x03Y";
constexpr const char* kSpeedTexts[3] = {" FAST", "MEDiUM", " SLOW"};

void At(int column, int row, const std::string& colourText) {
    pc::GotoXY(column, row);
    WriteColour(colourText);
}

void DrawSpeed() { At(53, 17, kX + kSpeedTexts[Settings().DisplaySpeed]); }
void DrawVolumePointer(const std::string& text) { At(Settings().VolumeLevel + 47, 23, kW + text); }
void DrawSoundState() {
    // The leading blank makes " [ON]" as wide as "[OFF]", so either text fully covers the other.
    At(37, 21, Settings().SoundOn ? kW + " [" + kX + "ON" + kW + "]" : kW + "[" + kX + "OFF" + kW + "]");
}

void SetAllVolumes() {
    // Level 8 gives 160 and the top level 10 gives 200, which still fits the byte.
    auto v = static_cast<uint8_t>(Settings().VolumeLevel * 20);
    MusicSetVolume(v, v, v, v);
}

// A key as the key loop sees it: an ordinary character, or 0 and the scan code as one.
struct Key {
    uint8_t character = 0, scanCode = 0;
};

Key WaitForKey() {
    while (!pc::KeyPressed()) {
    }
    Key key;
    key.character = pc::ReadKey();
    // The scan code is read at once; left waiting, it would come back as the next ordinary
    // character.
    if (key.character == 0) key.scanCode = pc::ReadKey();
    return key;
}

bool CanOpen(const char* name) {
    pc::BlockFile f;
    if (pc::TryReset(f, name) != 0) return false;
    pc::TryClose(f);
    return true;
}

void OpenSelectedEntry() {
    ListState& list = List();
    if (list.ListCount == 0) return;
    const std::string entry = list.ListWindow[list.SelRow];
    // Positions 9 to 11 of a twelve-character entry hold the extension: "PICTURE1.GIF" gives
    // "GIF". A shorter entry counts as having none and is shown as text art.
    const std::string ext = entry.size() >= 12 ? entry.substr(9, 3) : "";
    if (ext == "GIF") {
        ViewGif(entry);
        HideCursor();
    } else if (ext == "RIP") {
        pc::Exec("VECTORIX.EXE", StripBlanks(entry));  // a failure to start is ignored
        HideCursor();
    } else {
        ShowTextArt(entry);
    }
    DrawMainScreen();
    DrawWindow();
    // Written after DrawWindow so that it stays on top; list row 1 is screen row 17.
    At(5, list.SelRow + 16, kX + entry);
}

}  // namespace

void CheckFiles() {
    ViewerSettings& s = Settings();
    s.RipViewerFound = CanOpen("VECTORIX.EXE");
    s.Music1Found = CanOpen("ZENTO1.MOD");
    s.Music2Found = CanOpen("ZENTO2.MOD");
}

void ShowBanner() {
    const ViewerSettings& s = Settings();
    pc::ClearScreen();
    std::string banner = "Initializing /\xC5";
    banner += kTitle;
    pc::WriteLine(banner);
    pc::WriteLine();
    if (!s.RipViewerFound) pc::WriteLine("VECTORIX.EXE Not Found!");
    if (!s.Music1Found) pc::WriteLine("ZENTO1.MOD Not Found!");
    if (!s.Music2Found) pc::WriteLine("ZENTO2.MOD Not Found!");
    pc::Delay(1000);
}

void StartMusic() {
    ViewerSettings& s = Settings();
    // Clearing the flag here also makes the main screen show OFF and lets ShutDown skip the volume
    // fade.
    if (s.MusicDevice == kDeviceNoSound) s.SoundOn = false;
    if (!s.SoundOn) return;
    std::string file = s.NextTrack ? "ZENTO1.MOD" : "ZENTO2.MOD";
    // The turn passes on before playing, so repeated calls alternate between the two files.
    s.NextTrack = !s.NextTrack;
    uint16_t status = 0;
    MusicPlay(status, s.MusicDevice, 10000, 0, 4, file);
    SetAllVolumes();
    switch (status) {
        case kMusicNotAModule: pc::WriteLine("Not a mod"); break;
        case kMusicAlreadyPlaying: pc::WriteLine("Already playing"); break;
        case kMusicOutOfMemory: pc::WriteLine("Out of memory"); break;
        default: break;
    }
}

void DrawMainScreen() {
    pc::CopyToScreen(ScreenImageCells(0));
    DrawSpeed();
    DrawVolumePointer("^");
    At(56, 19, kX + Settings().ExtMask);
    DrawSoundState();
}

// Letters overwrite the mask in place from the left, so Enter before the third one keeps the rest:
// with "ZEN", typing A and Enter gives "AEN". Other keys, Esc among them, are ignored.
void EditExtMask() {
    ViewerSettings& s = Settings();
    At(56, 19, kW + "   ");
    At(56, 19, kY + "\xDB");
    int i = 1;
    Key key;
    while (i < 4 && key.character != pc::key::kEnter) {
        key = WaitForKey();
        uint8_t c = key.character;
        bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
        if (!letter) continue;
        if (c >= 'a' && c <= 'z') c = static_cast<uint8_t>(c - 32);
        s.ExtMask[i - 1] = static_cast<char>(c);
        At(55 + i, 19, kX + std::string(1, static_cast<char>(c)) + kY + "\xDB");
        ++i;
    }
    // After the third letter the cursor block stands on column 59, over the closing bracket, which
    // is put back; otherwise only the block is wiped.
    if (i == 4) At(59, 19, kW + "]");
    else At(55 + i, 19, kX + " ");
    BuildList();
    DrawMainScreen();
    LoadWindow();
    DrawWindow();
}

void KeyLoop() {
    ViewerSettings& s = Settings();
    ListState& list = List();
    for (;;) {
        Key key = WaitForKey();
        if (key.character == pc::key::kEsc) return;
        if (key.character == pc::key::kEnter) {
            OpenSelectedEntry();
            continue;
        }
        if (key.character != 0) continue;
        switch (key.scanCode) {
            case pc::scan::kF1:
                // Six blanks clear the old word first: " SLOW" has five characters and would leave
                // the last letter of "MEDiUM" standing.
                At(53, 17, kX + "      ");
                s.DisplaySpeed = s.DisplaySpeed == 2 ? 0 : s.DisplaySpeed + 1;
                DrawSpeed();
                break;
            case pc::scan::kF2:
                EditExtMask();
                list.ListPos = 1;
                list.SelRow = 1;
                DrawMarker(1);
                break;
            case pc::scan::kF3:
                DrawVolumePointer(" ");
                s.VolumeLevel = s.VolumeLevel == 10 ? 1 : s.VolumeLevel + 1;
                DrawVolumePointer("^");
                SetAllVolumes();
                break;
            case pc::scan::kF4:
                if (s.SoundOn) {
                    s.SoundOn = false;
                    MusicStop();
                } else {
                    s.SoundOn = true;
                    // Switching the sound on begins with ZENTO1.MOD, whichever file was next.
                    s.NextTrack = true;
                    StartMusic();
                }
                DrawSoundState();
                break;
            case pc::scan::kF5:
                ShowRoster();
                DrawMainScreen();
                DrawWindow();
                DrawMarker(list.SelRow);
                break;
            case pc::scan::kUp: MoveUp(); break;
            case pc::scan::kDown: MoveDown(); break;
            default: break;
        }
    }
}

void ShutDown() {
    ViewerSettings& s = Settings();
    pc::TextBackground(0);
    if (s.SoundOn) {
        // Counts the level down to 0 in steps of 350 ms: from 8, volumes 160 to 20 take 2.8
        // seconds. The level must be at least 1 on entry, since the byte would wrap below 0.
        do {
            SetAllVolumes();
            --s.VolumeLevel;
            pc::Delay(350);
        } while (s.VolumeLevel != 0);
        MusicStop();
    }
    FadePalette(0, 63);
    // Cleared before the palette is restored, or the old screen would show again after the fade.
    pc::ClearScreen();
    RestorePalette();
    pc::Erase(kListFileName);
    ListFileDeleted();
    ShowCursor();
}

void MorvantiMain() {
    ViewerSettings& s = Settings();
    ListState& list = List();
    SavePalette();
    pc::ClearScreen();
    HideCursor();
    s.SoundOn = true;
    AnsiWriteLine("\x1b[0m");
    s.ExtMask = StartMask();
    s.VolumeLevel = 8;
    s.DisplaySpeed = 0;
    s.RosterDelay = 4500;
    CheckFiles();
    ShowBanner();
    s.NextTrack = true;
    MusicInit();
    pc::WriteLine();
    pc::WriteLine();
    MusicSelectDevice(s.MusicDevice);
    StartMusic();
    list.ListPos = 1;
    list.SelRow = 1;
    BuildList();
    DrawMainScreen();
    LoadWindow();
    DrawWindow();
    DrawMarker(1);
    KeyLoop();
    ShutDown();
}

}  // namespace viewer
