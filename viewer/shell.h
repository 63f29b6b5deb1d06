// The viewer's main body: start-up, the main screen with its key loop, and the shut-down.
#pragma once

namespace viewer {

void CheckFiles();
void ShowBanner();
void StartMusic();
void DrawMainScreen();
void EditExtMask();
void KeyLoop();
void ShutDown();

}  // namespace viewer
