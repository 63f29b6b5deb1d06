// Kept apart: the X headers that SDL_syswm.h brings in define macros (None, Status, Bool)
// that would clash with names elsewhere.
#include "platform/frontends/sdl/x11_connection.h"

#include <SDL_syswm.h>
#include <dlfcn.h>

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

void SetWindowTitle(SDL_Window* window, const std::string& title) {
    SDL_SetWindowTitle(window, title.c_str());
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 || !info.info.x11.display) return;
    // The X library SDL loaded for itself; nothing is loaded here that was not.
    void* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (!x11) return;
    using InternAtom = Atom (*)(Display*, const char*, int);
    using ChangeProperty = int (*)(Display*, Window, Atom, Atom, int, int, const unsigned char*, int);
    using Flush = int (*)(Display*);
    auto intern = reinterpret_cast<InternAtom>(dlsym(x11, "XInternAtom"));
    auto change = reinterpret_cast<ChangeProperty>(dlsym(x11, "XChangeProperty"));
    auto flush = reinterpret_cast<Flush>(dlsym(x11, "XFlush"));
    if (intern && change && flush) {
        Display* display = info.info.x11.display;
        Atom utf8 = intern(display, "UTF8_STRING", False);
        for (const char* name : {"_NET_WM_NAME", "_NET_WM_ICON_NAME"})
            change(display, info.info.x11.window, intern(display, name, False), utf8, 8, PropModeReplace,
                   reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
        flush(display);
    }
    dlclose(x11);
#endif
}

}  // namespace pc::frontends
