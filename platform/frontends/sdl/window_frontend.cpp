#include "platform/frontends/sdl/window_frontend.h"

#include <SDL.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <iterator>
#include <vector>

#include "platform/frontends/blink.h"
#include "platform/frontends/program_runner.h"
#include "platform/frontends/sdl/sdl_audio.h"
#include "platform/frontends/sdl/quiet_stderr.h"
#include "platform/frontends/sdl/sdl_keys.h"
#include "platform/frontends/sdl/window_geometry.h"
#include "platform/machine/screen_render.h"

namespace pc::frontends {

using namespace pc::machine;

namespace {

// The machine is looked at this often for changes: once a VGA frame.
constexpr int kLookEveryMs = 14;

class Presenter {
public:
    Presenter(SDL_Window* window, SDL_Renderer* renderer) : window_(window), renderer_(renderer) {}
    ~Presenter() {
        if (texture_) SDL_DestroyTexture(texture_);
    }

    // Whether the blink counters' turn to `phase` changes what the screen shows.
    bool BlinkMatters(BlinkPhase phase) const {
        return (screenBlinks_ && phase.characters != shown_.characters) ||
               (cursorShown_ && phase.cursor != shown_.cursor);
    }

    void Present(const Machine& m, BlinkPhase phase) {
        shown_ = phase;
        RenderOptions options;
        options.blinkVisible = phase.characters;
        options.cursorVisible = phase.cursor;
        RenderPicture(m, picture_, options);
        NoteBlinking(m);
        Canvas c = CanvasFor(picture_.width, picture_.height);
        if (!texture_ || c.width != canvas_.width || c.height != canvas_.height) {
            if (texture_) SDL_DestroyTexture(texture_);
            texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                         c.width, c.height);
            canvas_ = c;
        }
        pixels_.assign(static_cast<size_t>(c.width) * c.height, DacColour(m, Load(m.video.overscan)));
        for (int y = 0; y < picture_.height; ++y)
            std::memcpy(&pixels_[static_cast<size_t>(y + c.borderY) * c.width + c.borderX],
                        &picture_.pixels[static_cast<size_t>(y) * picture_.width],
                        static_cast<size_t>(picture_.width) * 4);
        SDL_UpdateTexture(texture_, nullptr, pixels_.data(), c.width * 4);
        Repaint();
    }

    // Shows the last picture again (the window was uncovered or resized).
    void Repaint() {
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        if (texture_) {
            int w = 0, h = 0;
            SDL_GetRendererOutputSize(renderer_, &w, &h);
            Rect r = FitFourByThree(w, h);
            SDL_Rect to{r.x, r.y, r.w, r.h};
            SDL_RenderCopy(renderer_, texture_, nullptr, &to);
        }
        SDL_RenderPresent(renderer_);
    }

    void ToggleFullScreen() {
        if (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) {
            SDL_SetWindowFullscreen(window_, 0);
            // Without a window manager the old size does not come back by itself.
            SDL_SetWindowSize(window_, savedWidth_, savedHeight_);
        } else {
            SDL_GetWindowSize(window_, &savedWidth_, &savedHeight_);
            SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
        }
    }

private:
    void NoteBlinking(const Machine& m) {
        screenBlinks_ = cursorShown_ = false;
        if (!IsTextMode(m.video.mode.load())) return;
        for (int i = 0; i < 2000 && !screenBlinks_; ++i) screenBlinks_ = Load(m.video.text[i * 2 + 1]) & 0x80;
        cursorShown_ = !(m.video.cursorStart.load() & 0x20) && m.video.cursorColumn.load() < 80 &&
                       m.video.cursorRow.load() < 25;
    }

    SDL_Window* window_;
    SDL_Renderer* renderer_;
    SDL_Texture* texture_ = nullptr;
    Canvas canvas_;
    Picture picture_;
    std::vector<uint32_t> pixels_;
    BlinkPhase shown_;
    bool screenBlinks_ = false, cursorShown_ = false;
    int savedWidth_ = 0, savedHeight_ = 0;
};

struct SdlSession {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    ~SdlSession() {
        if (renderer) SDL_DestroyRenderer(renderer);
        if (window) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_Quit();
    }
};

bool OpenWindow(const std::string& name, SdlSession& s, std::string& whyNot) {
    // Without a display SDL would fall back to an offscreen driver nobody can see.
    if (!std::getenv("SDL_VIDEODRIVER")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,wayland");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    // The window's own surface, no GL: presenting through GL on a machine without a GPU
    // costs ten times the CPU.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    int failed = 0;
    {
        QuietStandardError quiet;
        failed = SDL_InitSubSystem(SDL_INIT_VIDEO);
    }
    if (failed != 0) {
        whyNot = std::string("no display: ") + SDL_GetError();
        return false;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && (!std::strcmp(driver, "offscreen") || !std::strcmp(driver, "dummy"))) {
        whyNot = std::string("no display (SDL video driver ") + driver + ")";
        return false;
    }
    if (!TheFont().error.empty()) {
        whyNot = TheFont().error;
        return false;
    }
    int width = 0, height = 0;
    DefaultWindowSize(width, height);
    s.window = SDL_CreateWindow(name.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                SDL_WINDOW_RESIZABLE);
    if (s.window) s.renderer = SDL_CreateRenderer(s.window, -1, SDL_RENDERER_SOFTWARE);
    if (!s.renderer) {
        whyNot = SDL_GetError();
        return false;
    }
    SDL_EventState(SDL_MOUSEMOTION, SDL_IGNORE);
    return true;
}

// SIGINT, SIGTERM and SIGHUP ask the program to end, as closing the window does; the event loop
// looks every frame. A second one while the first is served ends the process at once.
volatile sig_atomic_t endSignal = 0;

void OnEndSignal(int sig) {
    if (endSignal != 0) _exit(128 + sig);
    endSignal = sig;
}

class EndSignals {
public:
    EndSignals() {
        endSignal = 0;
        struct sigaction action {};
        action.sa_handler = &OnEndSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;  // a read or write the signal breaks into goes on
        for (size_t i = 0; i < std::size(kSignals); ++i) {
            // One the process was started to ignore (a background job, nohup) stays ignored.
            sigaction(kSignals[i], nullptr, &saved_[i]);
            if (saved_[i].sa_handler != SIG_IGN) sigaction(kSignals[i], &action, nullptr);
        }
    }
    ~EndSignals() {
        for (size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &saved_[i], nullptr);
    }
    EndSignals(const EndSignals&) = delete;
    EndSignals& operator=(const EndSignals&) = delete;

    // The end code of a signal not yet passed on, else 0.
    int Take() {
        if (endSignal == 0 || taken_) return 0;
        taken_ = true;
        return 128 + endSignal;
    }

private:
    static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
    struct sigaction saved_[std::size(kSignals)] {};
    bool taken_ = false;
};

}  // namespace

int RunWindow(const std::string& name, ProgramMain main, std::string& whyNot) {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // ours come below
    SdlSession sdl;
    if (!OpenWindow(name, sdl, whyNot)) return -1;
    EndSignals signals;

    SdlAudio audio;
    Machine& m = ResetMachine(audio.OpenForMachine(name));
    // While an outside program runs, keys typed into the window are not the program's.
    std::atomic<bool> outsideProgram{false};
    m.hooks.execBegin = [&outsideProgram] { outsideProgram.store(true); };
    m.hooks.execEnd = [&outsideProgram] { outsideProgram.store(false); };
    audio.Start(m);

    Presenter presenter(sdl.window, sdl.renderer);
    presenter.Present(m, BlinkPhaseAt(NowNs(m)));
    SDL_StartTextInput();

    Uint32 endedEvent = SDL_RegisterEvents(1);
    ProgramThread program;
    program.Start(main, [endedEvent] {
        SDL_Event e{};
        e.type = endedEvent;
        SDL_PushEvent(&e);
    });

    bool dropText = false;  // the key just pressed was taken whole; drop the text it typed
    while (!program.Ended()) {
        if (int code = signals.Take()) {
            RequestEnd(code);
            // An outside program the viewer waits for ends with it.
            if (code - 128 == SIGTERM || code - 128 == SIGHUP) SignalOutsideProgram(m, code - 128);
        }
        SDL_Event e;
        bool repaint = false;
        for (bool got = SDL_WaitEventTimeout(&e, kLookEveryMs); got; got = SDL_PollEvent(&e)) {
            bool dropThis = dropText && e.type == SDL_TEXTINPUT;
            dropText = false;
            switch (e.type) {
                case SDL_QUIT: RequestEnd(0); break;
                case SDL_WINDOWEVENT:
                    if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                        repaint = true;
                    break;
                case SDL_KEYDOWN:
                    if (e.key.keysym.sym == SDLK_RETURN && (e.key.keysym.mod & KMOD_ALT)) {
                        if (!e.key.repeat) presenter.ToggleFullScreen();
                        repaint = true;
                        break;
                    }
                    if (auto pair = MapKeyDown(e.key.keysym)) {
                        if (!outsideProgram.load()) PushKey(m, pair->character, pair->scanCode);
                        dropText = true;
                    }
                    break;
                case SDL_TEXTINPUT:
                    if (dropThis || outsideProgram.load()) break;
                    for (const KeyPair& pair : MapTextInput(e.text.text)) PushKey(m, pair.character, pair.scanCode);
                    break;
                default: break;
            }
        }
        BlinkPhase phase = BlinkPhaseAt(NowNs(m));
        if (m.changed.exchange(false) || presenter.BlinkMatters(phase)) presenter.Present(m, phase);
        else if (repaint) presenter.Repaint();
    }
    int code = program.Join();
    presenter.Present(m, BlinkPhaseAt(NowNs(m)));
    audio.Close();
    if (code != 0) {
        std::string report = RuntimeErrorLine(m);
        if (!program.Failure().empty()) report = program.Failure();
        if (!report.empty()) std::cerr << name << ": " << report << "\n";
    }
    return code;
}

}  // namespace pc::frontends
