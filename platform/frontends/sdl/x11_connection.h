// The file descriptor of a window's X server connection, for waiting on it with poll().
#pragma once
#include <SDL.h>

#include <string>

namespace pc::frontends {

// -1 when the window is not on X11.
int X11ConnectionFd(SDL_Window* window);

// Sets the window's title. SDL turns a UTF-8 title into X's own title property through the C
// library's locale, which a program that never sets one leaves at "C": every title that is not
// ASCII would stay the old one. On X11 the UTF-8 property is then written as it is.
void SetWindowTitle(SDL_Window* window, const std::string& title);

}  // namespace pc::frontends
