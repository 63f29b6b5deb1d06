#include "platform/frontends/sdl/window_frontend.h"

#include <SDL.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <iterator>
#include <vector>

#include "platform/frontends/blink.h"
#include "platform/frontends/program_runner.h"
#include "platform/frontends/sdl/quiet_stderr.h"
#include "platform/frontends/sdl/sdl_audio.h"
#include "platform/frontends/sdl/sdl_keys.h"
#include "platform/frontends/sdl/window_geometry.h"
#include "platform/frontends/sdl/x11_connection.h"
#include "platform/machine/screen_render.h"

namespace pc::frontends {

using namespace pc::machine;

namespace {

// A VGA frame: the machine is looked at no more often than this. It is looked at when the
// program changes the screen (which wakes the loop), when the blink counters turn, and never at
// rest: every wake of a thread costs.
constexpr int64_t kFrameNs = 1'000'000'000 / 70;
// SDL's housekeeping (holding off the screen saver, among others) happens as it takes its
// events; at rest they are taken at least this often.
constexpr int64_t kPumpEveryNs = 1'000'000'000;

// The canvas drawn straight into the window's surface, scaled with the nearest pixel, and
// only the rectangle that changed is sent to the display: a screen whose prompt changes twice
// a second costs a strip of its last row, not the window.
class Presenter {
public:
    explicit Presenter(SDL_Window* window) : window_(window) {}

    // Whether the blink counters' turn to `phase` changes what the screen shows.
    bool BlinkMatters(BlinkPhase phase) const {
        return (screenBlinks_ && phase.characters != shown_.characters) ||
               (cursorShown_ && phase.cursor != shown_.cursor);
    }

    // When the blink counters next turn in a way the screen shows, or -1.
    int64_t NextBlinkNs(int64_t now) const {
        if (cursorShown_) return NextBlinkTurnNs(now, 8);
        if (screenBlinks_) return NextBlinkTurnNs(now, 16);
        return -1;
    }

    // Draws what changed since the last time; all of it after Invalidate.
    void Present(const Machine& m, BlinkPhase phase) {
        shown_ = phase;
        RenderOptions options;
        options.blinkVisible = phase.characters;
        options.cursorVisible = phase.cursor;
        PixelRect changed = UpdatePicture(m, picture_, memo_, options);
        NoteBlinking(m);
        Canvas c = CanvasFor(picture_.width, picture_.height);
        uint32_t border = DacColour(m, Load(m.video.overscan));
        if (!laidOut_ || c.width != canvas_.width || c.height != canvas_.height || border != border_) {
            canvas_ = c;
            border_ = border;
            if (!LayOut()) return;
            SDL_FillRect(surface_, nullptr, SDL_MapRGB(surface_->format, 0, 0, 0));
            Draw(placement_);
            SDL_UpdateWindowSurface(window_);
            return;
        }
        if (changed.Empty()) return;
        Rect to = Shown(changed.x + c.borderX, changed.y + c.borderY, changed.w, changed.h);
        if (to.w <= 0 || to.h <= 0) return;
        Draw(to);
        SDL_Rect r{to.x, to.y, to.w, to.h};
        SDL_UpdateWindowSurfaceRects(window_, &r, 1);
    }

    // The window changed size: everything is laid out and drawn again at the next Present.
    void Invalidate() { laidOut_ = false; }

    // Sends the window's contents to the display again (it was uncovered).
    void Expose() {
        if (laidOut_) SDL_UpdateWindowSurface(window_);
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
        laidOut_ = false;
    }

private:
    void NoteBlinking(const Machine& m) {
        screenBlinks_ = cursorShown_ = false;
        if (!IsTextMode(m.video.mode.load())) return;
        for (int i = 0; i < 2000 && !screenBlinks_; ++i) screenBlinks_ = memo_.cells[i * 2 + 1] & 0x80;
        cursorShown_ = !(m.video.cursorStart.load() & 0x20) && m.video.cursorColumn.load() < 80 &&
                       m.video.cursorRow.load() < 25;
    }

    bool LayOut() {
        surface_ = SDL_GetWindowSurface(window_);
        if (!surface_) return false;
        placement_ = PlaceCanvas(canvas_, surface_->w, surface_->h);
        sourceX_.resize(static_cast<size_t>(std::max(placement_.w, 0)));
        sourceY_.resize(static_cast<size_t>(std::max(placement_.h, 0)));
        for (int d = 0; d < placement_.w; ++d) sourceX_[d] = SourcePixel(d, placement_.w, canvas_.width);
        for (int d = 0; d < placement_.h; ++d) sourceY_[d] = SourcePixel(d, placement_.h, canvas_.height);
        const SDL_PixelFormat* f = surface_->format;
        sameFormat_ = f->BytesPerPixel == 4 && f->Rmask == 0xFF0000 && f->Gmask == 0x00FF00 && f->Bmask == 0x0000FF;
        alpha_ = sameFormat_ ? f->Amask : 0;
        laidOut_ = true;
        return true;
    }

    // The window rectangle that shows the canvas rectangle: the screen pixels whose source
    // lies in it.
    Rect Shown(int x, int y, int w, int h) const {
        auto span = [](const std::vector<int>& source, int origin, int from, int to, int& first, int& count) {
            auto begin = std::lower_bound(source.begin(), source.end(), from);
            auto end = std::lower_bound(begin, source.end(), to);
            first = origin + static_cast<int>(begin - source.begin());
            count = static_cast<int>(end - begin);
        };
        Rect r;
        span(sourceX_, placement_.x, x, x + w, r.x, r.w);
        span(sourceY_, placement_.y, y, y + h, r.y, r.h);
        return r;
    }

    uint32_t CanvasPixel(int x, int y) const {
        int px = x - canvas_.borderX, py = y - canvas_.borderY;
        if (px < 0 || py < 0 || px >= picture_.width || py >= picture_.height) return border_;
        return picture_.pixels[static_cast<size_t>(py) * picture_.width + px];
    }

    // Scales the canvas into the window rectangle `to`, which lies inside the placement.
    void Draw(const Rect& to) {
        if (SDL_MUSTLOCK(surface_) && SDL_LockSurface(surface_) != 0) return;
        auto* base = static_cast<uint8_t*>(surface_->pixels);
        const int bytes = surface_->format->BytesPerPixel;
        int lastSourceRow = -1;
        uint8_t* lastRow = nullptr;
        uint32_t lastRgb = 0, lastPixel = SDL_MapRGB(surface_->format, 0, 0, 0);
        for (int y = to.y; y < to.y + to.h; ++y) {
            uint8_t* row = base + static_cast<size_t>(y) * surface_->pitch + static_cast<size_t>(to.x) * bytes;
            int sourceRow = sourceY_[y - placement_.y];
            // A row drawn as tall as several screen rows is drawn once and copied.
            if (sourceRow == lastSourceRow) {
                std::memcpy(row, lastRow, static_cast<size_t>(to.w) * bytes);
                continue;
            }
            for (int x = 0; x < to.w; ++x) {
                uint32_t rgb = CanvasPixel(sourceX_[to.x + x - placement_.x], sourceRow);
                if (sameFormat_) {
                    uint32_t pixel = rgb | alpha_;
                    std::memcpy(row + static_cast<size_t>(x) * 4, &pixel, 4);
                    continue;
                }
                if (rgb != lastRgb) {
                    lastRgb = rgb;
                    lastPixel = SDL_MapRGB(surface_->format, static_cast<uint8_t>(rgb >> 16),
                                           static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb));
                }
                // The pixel's bytes as the surface stores them, in the machine's byte order.
                std::memcpy(row + static_cast<size_t>(x) * bytes,
                            reinterpret_cast<const uint8_t*>(&lastPixel) +
                                (SDL_BYTEORDER == SDL_BIG_ENDIAN ? 4 - bytes : 0),
                            static_cast<size_t>(bytes));
            }
            lastSourceRow = sourceRow;
            lastRow = row;
        }
        if (SDL_MUSTLOCK(surface_)) SDL_UnlockSurface(surface_);
    }

    SDL_Window* window_;
    SDL_Surface* surface_ = nullptr;
    bool laidOut_ = false;
    Canvas canvas_;
    uint32_t border_ = 0;
    Rect placement_;
    std::vector<int> sourceX_, sourceY_;  // the canvas column and row of each screen pixel
    bool sameFormat_ = false;             // the surface holds 0xRRGGBB words
    uint32_t alpha_ = 0;
    Picture picture_;
    PictureMemo memo_;
    BlinkPhase shown_;
    bool screenBlinks_ = false, cursorShown_ = false;
    int savedWidth_ = 0, savedHeight_ = 0;
};

struct SdlSession {
    SDL_Window* window = nullptr;
    ~SdlSession() {
        if (window) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_Quit();
    }
};

// The largest picture the machine can show: its largest VBE mode.
Canvas LargestCanvas(const MachineConfig& config) {
    uint64_t memory = static_cast<uint64_t>(config.videoMemoryKb) * 1024;
    if (config.hasVesa && memory >= 1024 * 768) return CanvasFor(1024, 768);
    if (config.hasVesa && memory >= 800 * 600) return CanvasFor(800, 600);
    return CanvasFor(640, 480);
}

bool OpenWindow(const std::string& name, const MachineConfig& config, SdlSession& s, std::string& whyNot) {
    // Without a display SDL would fall back to an offscreen driver nobody can see.
    if (!std::getenv("SDL_VIDEODRIVER")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,wayland");
    // The window's own surface, no GL: presenting through GL on a machine without a GPU
    // costs ten times the CPU.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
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
    SDL_Rect desktop{0, 0, 1024, 768};
    if (SDL_GetDisplayUsableBounds(0, &desktop) != 0) SDL_GetDisplayBounds(0, &desktop);
    int width = 0, height = 0;
    InitialWindowSize(LargestCanvas(config), desktop.w, desktop.h, width, height);
    s.window = SDL_CreateWindow(name.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                SDL_WINDOW_RESIZABLE);
    // The picture is drawn into the window's own surface; a display that has none for us
    // (one that would need GL for it) counts as none.
    if (!s.window || !SDL_GetWindowSurface(s.window)) {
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
    if (!OpenWindow(name, MachineConfig{}, sdl, whyNot)) return -1;
    EndSignals signals;

    SdlAudio audio;
    Machine& m = ResetMachine(audio.OpenForMachine());
    // While an outside program runs, keys typed into the window are not the program's.
    std::atomic<bool> outsideProgram{false};
    m.hooks.execBegin = [&outsideProgram] { outsideProgram.store(true); };
    m.hooks.execEnd = [&outsideProgram] { outsideProgram.store(false); };
    audio.Start(m);

    Presenter presenter(sdl.window);
    presenter.Present(m, BlinkPhaseAt(NowNs(m)));
    SDL_StartTextInput();

    // The program's end wakes the loop: through this pipe when it waits on the X connection,
    // through an SDL event otherwise.
    int wake[2] = {-1, -1};
    if (pipe(wake) == 0) {
        for (int fd : wake) {
            fcntl(fd, F_SETFL, O_NONBLOCK);
            fcntl(fd, F_SETFD, FD_CLOEXEC);
        }
    }
    Uint32 endedEvent = SDL_RegisterEvents(1);
    // A change on the screen wakes the loop too.
    const int xConnection = wake[0] >= 0 ? X11ConnectionFd(sdl.window) : -1;
    const Uint32 changedEvent = SDL_RegisterEvents(1);
    m.hooks.screenChanged = [xConnection, changedEvent, &wake] {
        uint8_t b = 1;
        if (xConnection >= 0) {
            if (write(wake[1], &b, 1) < 0) {
            }
            return;
        }
        SDL_Event e{};
        e.type = changedEvent;
        SDL_PushEvent(&e);
    };
    ProgramThread program;
    program.Start(main, [endedEvent, &wake] {
        SDL_Event e{};
        e.type = endedEvent;
        SDL_PushEvent(&e);
        uint8_t b = 1;
        if (wake[1] >= 0 && write(wake[1], &b, 1) < 0) {
        }
    });

    bool dropText = false;  // the key just pressed was taken whole; drop the text it typed
    bool eventsWaiting = true;
    int64_t lastLookNs = INT64_MIN / 2, nextPump = 0;
    while (!program.Ended()) {
        if (int code = signals.Take()) {
            RequestEnd(code);
            // An outside program the viewer waits for ends with it.
            if (code - 128 == SIGTERM || code - 128 == SIGHUP) SignalOutsideProgram(m, code - 128);
        }
        int64_t now = NowNs(m);
        bool relayout = false;
        if (xConnection < 0 || eventsWaiting || now >= nextPump) {
            nextPump = now + kPumpEveryNs;
            SDL_Event e;
            while (SDL_PollEvent(&e)) {
                bool dropThis = dropText && e.type == SDL_TEXTINPUT;
                dropText = false;
                switch (e.type) {
                    case SDL_QUIT: RequestEnd(0); break;
                    case SDL_WINDOWEVENT:
                        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) relayout = true;
                        else if (e.window.event == SDL_WINDOWEVENT_EXPOSED) presenter.Expose();
                        break;
                    case SDL_KEYDOWN:
                        if (e.key.keysym.sym == SDLK_RETURN && (e.key.keysym.mod & KMOD_ALT)) {
                            if (!e.key.repeat) presenter.ToggleFullScreen();
                            relayout = true;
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
        }
        if (relayout) presenter.Invalidate();
        BlinkPhase phase = BlinkPhaseAt(now);
        bool changed = now - lastLookNs >= kFrameNs && m.changed.exchange(false);
        eventsWaiting = false;
        if (changed || relayout || presenter.BlinkMatters(phase)) {
            lastLookNs = now;
            presenter.Present(m, phase);
            // Sending the picture waits for the X server, which may hand over events then:
            // they are in the queue, not on the connection.
            SDL_PumpEvents();
            if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) {
                eventsWaiting = true;
                continue;
            }
        }

        // A change made since the look waits for the next frame; until then its wake is not
        // watched for.
        int64_t waitNs = nextPump - now;
        if (int64_t blink = presenter.NextBlinkNs(now); blink >= 0) waitNs = std::min(waitNs, blink - now);
        const bool changePending = m.changed.load();
        if (changePending) waitNs = std::min(waitNs, lastLookNs + kFrameNs - now);
        int waitMs = static_cast<int>(std::clamp<int64_t>((waitNs + 999'999) / 1'000'000, 0, 1000));
        if (xConnection >= 0) {
            pollfd fds[2] = {{xConnection, POLLIN, 0}, {wake[0], POLLIN, 0}};
            poll(fds, changePending ? 1 : 2, waitMs);
            eventsWaiting = fds[0].revents != 0;
            if (fds[1].revents & POLLIN) {
                uint8_t drained[16];
                while (read(wake[0], drained, sizeof drained) > 0) {
                }
            }
        } else {
            eventsWaiting = SDL_WaitEventTimeout(nullptr, waitMs) != 0;
        }
    }
    int code = program.Join();
    m.hooks.screenChanged = nullptr;
    presenter.Present(m, BlinkPhaseAt(NowNs(m)));
    audio.Close();
    for (int fd : wake)
        if (fd >= 0) close(fd);
    if (code != 0) {
        std::string report = RuntimeErrorLine(m);
        if (!program.Failure().empty()) report = program.Failure();
        if (!report.empty()) std::cerr << name << ": " << report << "\n";
    }
    return code;
}

}  // namespace pc::frontends
