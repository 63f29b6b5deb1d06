// Kept apart: the X headers that SDL_syswm.h brings in define macros (None, Status, Bool)
// that would clash with names elsewhere.
#include "platform/frontends/sdl/x11_connection.h"

#include <SDL_syswm.h>

namespace pc::frontends {

int X11ConnectionFd(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11 && info.info.x11.display)
        return ConnectionNumber(info.info.x11.display);
#else
    (void)window;
#endif
    return -1;
}

}  // namespace pc::frontends
