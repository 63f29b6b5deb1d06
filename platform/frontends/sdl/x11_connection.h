// The file descriptor of a window's X server connection, for waiting on it with poll().
#pragma once
#include <SDL.h>

namespace pc::frontends {

// -1 when the window is not on X11.
int X11ConnectionFd(SDL_Window* window);

}  // namespace pc::frontends
