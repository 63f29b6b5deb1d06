#include "platform/frontends/sdl/window_frontend.h"

#include <SDL.h>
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
#include "platform/frontends/front_title.h"
#include "platform/frontends/host_signals.h"
#include "platform/frontends/program_runner.h"
#include "platform/frontends/sdl/quiet_stderr.h"
#include "platform/frontends/sdl/sdl_audio.h"
#include "platform/frontends/sdl/sdl_keys.h"
#include "platform/frontends/sdl/window_geometry.h"
#include "platform/frontends/sdl/x11_connection.h"
#include "platform/frontends/typed_keys.h"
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

// The canvas drawn straight into the window's surface, scaled sharp-bilinear, and only the
// rectangle that changed is sent to the display: a screen whose prompt changes twice a second
// costs a strip of its last row, not the window.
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
    // A canvas row scaled across the columns being drawn; two are kept, the rows above and
    // below the screen row being mixed.
    struct ScaledRowSlot {
        int row = -1;
        std::vector<uint32_t> pixels;
    };

    void NoteBlinking(const Machine& m) {
        screenBlinks_ = cursorShown_ = false;
        if (!IsTextMode(m.video.mode.load())) return;
        for (int i = 0; i < 2000 && !screenBlinks_ && memo_.blinkEnabled; ++i) screenBlinks_ = memo_.cells[i * 2 + 1] & 0x80;
        cursorShown_ = !(m.video.cursorStart.load() & 0x20) && m.video.cursorColumn.load() < 80 &&
                       m.video.cursorRow.load() < 25;
    }

    bool LayOut() {
        surface_ = SDL_GetWindowSurface(window_);
        if (!surface_) return false;
        placement_ = PlaceCanvas(canvas_, surface_->w, surface_->h);
        tapsX_ = ScaleTaps(placement_.w, canvas_.width);
        tapsY_ = ScaleTaps(placement_.h, canvas_.height);
        canvasRow_.assign(static_cast<size_t>(canvas_.width), border_);
        const SDL_PixelFormat* f = surface_->format;
        sameFormat_ = f->BytesPerPixel == 4 && f->Rmask == 0xFF0000 && f->Gmask == 0x00FF00 && f->Bmask == 0x0000FF;
        alpha_ = sameFormat_ ? f->Amask : 0;
        lastRgb_ = 0;
        lastPixel_ = SDL_MapRGB(f, 0, 0, 0);
        laidOut_ = true;
        return true;
    }

    // The window rectangle that shows anything of the canvas rectangle.
    Rect Shown(int x, int y, int w, int h) const {
        Rect r;
        ShownSpan(tapsX_, x, x + w, r.x, r.w);
        ShownSpan(tapsY_, y, y + h, r.y, r.h);
        r.x += placement_.x;
        r.y += placement_.y;
        return r;
    }

    // Canvas row `row`: the picture's row between two stretches of border, or all border.
    const uint32_t* CanvasRow(int row) {
        const int y = row - canvas_.borderY;
        if (y < 0 || y >= picture_.height) {
            std::fill(canvasRow_.begin(), canvasRow_.end(), border_);
        } else {
            std::fill_n(canvasRow_.begin(), canvas_.borderX, border_);
            std::copy_n(&picture_.pixels[static_cast<size_t>(y) * picture_.width], picture_.width,
                        canvasRow_.begin() + canvas_.borderX);
            std::fill(canvasRow_.begin() + canvas_.borderX + picture_.width, canvasRow_.end(), border_);
        }
        return canvasRow_.data();
    }

    // Canvas row `row` scaled across the columns of taps[0, count); the slot holding row
    // `keep` is left as it is.
    const uint32_t* ScaledRow(int row, int keep, const Tap* taps, int count) {
        for (ScaledRowSlot& slot : rows_)
            if (slot.row == row) return slot.pixels.data();
        ScaledRowSlot& slot = rows_[0].row == keep ? rows_[1] : rows_[0];
        slot.row = row;
        slot.pixels.resize(static_cast<size_t>(count));
        ScaleRow(CanvasRow(row), canvas_.width, taps, count, slot.pixels.data());
        return slot.pixels.data();
    }

    // Writes 0xRRGGBB pixels into a row of the surface in its own format.
    void Store(const uint32_t* pixels, int count, uint8_t* row) {
        if (sameFormat_ && alpha_ == 0) {
            std::memcpy(row, pixels, static_cast<size_t>(count) * 4);
            return;
        }
        if (sameFormat_) {
            for (int x = 0; x < count; ++x) {
                uint32_t pixel = pixels[x] | alpha_;
                std::memcpy(row + static_cast<size_t>(x) * 4, &pixel, 4);
            }
            return;
        }
        const int bytes = surface_->format->BytesPerPixel;
        for (int x = 0; x < count; ++x) {
            if (pixels[x] != lastRgb_) {
                lastRgb_ = pixels[x];
                lastPixel_ = SDL_MapRGB(surface_->format, static_cast<uint8_t>(lastRgb_ >> 16),
                                        static_cast<uint8_t>(lastRgb_ >> 8), static_cast<uint8_t>(lastRgb_));
            }
            // The pixel's bytes as the surface stores them, in the machine's byte order.
            std::memcpy(row + static_cast<size_t>(x) * bytes,
                        reinterpret_cast<const uint8_t*>(&lastPixel_) + (SDL_BYTEORDER == SDL_BIG_ENDIAN ? 4 - bytes : 0),
                        static_cast<size_t>(bytes));
        }
    }

    // Scales the canvas into the window rectangle `to`, which lies inside the placement.
    void Draw(const Rect& to) {
        if (to.w <= 0 || to.h <= 0) return;
        if (SDL_MUSTLOCK(surface_) && SDL_LockSurface(surface_) != 0) return;
        auto* base = static_cast<uint8_t*>(surface_->pixels);
        const size_t rowBytes = static_cast<size_t>(to.w) * surface_->format->BytesPerPixel;
        const Tap* tapsX = &tapsX_[static_cast<size_t>(to.x - placement_.x)];
        for (ScaledRowSlot& slot : rows_) slot.row = -1;
        mixed_.resize(static_cast<size_t>(to.w));
        Tap lastTap{-1, 0};
        uint8_t* lastRow = nullptr;
        for (int y = to.y; y < to.y + to.h; ++y) {
            uint8_t* row = base + static_cast<size_t>(y) * surface_->pitch + static_cast<size_t>(to.x) * surface_->format->BytesPerPixel;
            const Tap t = tapsY_[static_cast<size_t>(y - placement_.y)];
            // A screen row made as the one above it is copied.
            if (t == lastTap) {
                std::memcpy(row, lastRow, rowBytes);
                continue;
            }
            const uint32_t* pixels = ScaledRow(t.first, t.weight ? t.first + 1 : -1, tapsX, to.w);
            if (t.weight) {
                MixRows(pixels, ScaledRow(t.first + 1, t.first, tapsX, to.w), t.weight, to.w, mixed_.data());
                pixels = mixed_.data();
            }
            Store(pixels, to.w, row);
            lastTap = t;
            lastRow = row;
        }
        if (SDL_MUSTLOCK(surface_)) SDL_UnlockSurface(surface_);
    }

    SDL_Window* window_;
    SDL_Surface* surface_ = nullptr;
    bool laidOut_ = false;
    Canvas canvas_;
    uint32_t border_ = 0;
    std::vector<uint32_t> canvasRow_;  // one row of the picture inside its border band
    Rect placement_;
    std::vector<Tap> tapsX_, tapsY_;  // how each screen column and row is made from the canvas
    ScaledRowSlot rows_[2];
    std::vector<uint32_t> mixed_;
    bool sameFormat_ = false;  // the surface holds 0xRRGGBB words
    uint32_t alpha_ = 0;
    uint32_t lastRgb_ = 0, lastPixel_ = 0;  // the last colour mapped into the surface's format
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



// The window's side of the run: its events turned into keys and requests, the picture kept up
// to date, and the waits between.
class WindowLoop {
public:
    WindowLoop(Machine& m, SDL_Window* window, Presenter& presenter, TypedKeys& typed, TitleWatch title,
               const std::atomic<bool>& outsideProgram, int xConnection, const WakePipe& wake)
        : m_(m),
          window_(window),
          presenter_(presenter),
          typed_(typed),
          title_(std::move(title)),
          outsideProgram_(outsideProgram),
          xConnection_(xConnection),
          wake_(wake) {}

    // One turn: the window's events, the title and the picture, then a wait for the next thing
    // to do.
    void Turn() {
        const int64_t now = NowNs(m_);
        const bool relayout = TakeEvents(now);
        if (std::string title; title_.Changed(m_, title)) SetWindowTitle(window_, title);
        if (Redraw(now, relayout)) return;
        Wait(now);
    }

private:
    // Takes what the window has for us, when there is any or SDL's housekeeping is due; gives
    // whether the window must be laid out again.
    bool TakeEvents(int64_t now) {
        bool relayout = false;
        if (xConnection_ >= 0 && !eventsWaiting_ && now < nextPump_) return relayout;
        nextPump_ = now + kPumpEveryNs;
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            bool dropThis = dropText_ && e.type == SDL_TEXTINPUT;
            dropText_ = false;
            switch (e.type) {
                case SDL_QUIT: RequestEnd(0); break;
                case SDL_WINDOWEVENT:
                    if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) relayout = true;
                    else if (e.window.event == SDL_WINDOWEVENT_EXPOSED) presenter_.Expose();
                    break;
                case SDL_KEYDOWN: relayout = TakeKeyDown(e.key) || relayout; break;
                case SDL_TEXTINPUT: TakeText(e.text.text, dropThis); break;
                default: break;
            }
        }
        if (relayout) presenter_.Invalidate();
        return relayout;
    }

    // A key pressed: Alt+Enter switches full screen (and gives true: the window is laid out
    // again); a key the BIOS knows goes to the program.
    bool TakeKeyDown(const SDL_KeyboardEvent& key) {
        if (key.keysym.sym == SDLK_RETURN && (key.keysym.mod & KMOD_ALT)) {
            if (!key.repeat) presenter_.ToggleFullScreen();
            return true;
        }
        if (auto pair = MapKeyDown(key.keysym)) {
            if (!outsideProgram_.load()) typed_.Push(*pair);
            dropText_ = true;
        }
        return false;
    }

    // Text typed; dropped when the key that typed it was taken whole.
    void TakeText(const char* text, bool dropThis) {
        if (dropThis || outsideProgram_.load()) return;
        for (const KeyPair& pair : MapTextInput(text)) typed_.Push(pair);
    }

    // Draws what changed on the machine's screen, a new layout, or a blink's turn; gives true
    // when events came in meanwhile, to be taken before any wait.
    bool Redraw(int64_t now, bool relayout) {
        BlinkPhase phase = BlinkPhaseAt(now);
        bool changed = now - lastLookNs_ >= kFrameNs && m_.changed.exchange(false);
        eventsWaiting_ = false;
        if (!changed && !relayout && !presenter_.BlinkMatters(phase)) return false;
        lastLookNs_ = now;
        presenter_.Present(m_, phase);
        // Sending the picture waits for the X server, which may hand over events then:
        // they are in the queue, not on the connection.
        SDL_PumpEvents();
        eventsWaiting_ = SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        return eventsWaiting_;
    }

    // Waits for an event, a change on the screen, a signal, the program's end, the next blink
    // or SDL's housekeeping. A change made since the last look waits out that frame; until
    // then its wake is not watched for.
    void Wait(int64_t now) {
        int64_t waitNs = nextPump_ - now;
        if (int64_t blink = presenter_.NextBlinkNs(now); blink >= 0) waitNs = std::min(waitNs, blink - now);
        const bool changePending = m_.changed.load();
        if (changePending) waitNs = std::min(waitNs, lastLookNs_ + kFrameNs - now);
        int waitMs = static_cast<int>(std::clamp<int64_t>((waitNs + 999'999) / 1'000'000, 0, 1000));
        if (xConnection_ >= 0) {
            pollfd fds[2] = {{xConnection_, POLLIN, 0}, {wake_.ReadEnd(), POLLIN, 0}};
            poll(fds, changePending ? 1 : 2, waitMs);
            eventsWaiting_ = fds[0].revents != 0;
            if (fds[1].revents & POLLIN) {
                uint8_t drained[16];
                while (wake_.Read(drained, sizeof drained) > 0) {
                }
            }
        } else {
            eventsWaiting_ = SDL_WaitEventTimeout(nullptr, waitMs) != 0;
        }
    }

    Machine& m_;
    SDL_Window* window_;
    Presenter& presenter_;
    TypedKeys& typed_;
    TitleWatch title_;
    const std::atomic<bool>& outsideProgram_;
    const int xConnection_;
    const WakePipe& wake_;
    bool dropText_ = false;  // the key just pressed was taken whole; drop the text it typed
    bool eventsWaiting_ = true;
    int64_t lastLookNs_ = INT64_MIN / 2, nextPump_ = 0;
};

// After a failed end, the report on standard error: the run-time error line of the screen,
// or a failure the program did not report itself.
void ReportFailure(const std::string& name, const Machine& m, const ProgramThread& program) {
    std::string report = RuntimeErrorLine(m);
    if (!program.Failure().empty()) report = program.Failure();
    if (!report.empty()) std::cerr << name << ": " << report << "\n";
}

}  // namespace

int RunWindow(const std::string& name, ProgramMain main, const StartPlace& place, std::string& whyNot) {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // ours come below
    SdlSession sdl;
    if (!OpenWindow(name, MachineConfig{}, sdl, whyNot)) return -1;
    // The program's end, a change on the screen and an end signal wake the loop: through this
    // pipe when it waits on the X connection, through an SDL event otherwise.
    WakePipe wake;
    HostSignals signals(wake.Ok() ? &wake : nullptr);

    SdlAudio audio;
    MachineConfig config = audio.OpenForMachine();
    config.pack = place.pack;
    config.packNamed = place.named;
    Machine& m = ResetMachine(config);
    // While an outside program runs, keys typed into the window are not the program's.
    std::atomic<bool> outsideProgram{false};
    TypedKeys typed(m);
    m.hooks.keyTaken = [&typed] { typed.HandOver(); };
    m.hooks.execBegin = [&outsideProgram] { outsideProgram.store(true); };
    m.hooks.execEnd = [&outsideProgram] { outsideProgram.store(false); };
    audio.Start(m);

    Presenter presenter(sdl.window);
    presenter.Present(m, BlinkPhaseAt(NowNs(m)));
    SDL_StartTextInput();

    const int xConnection = wake.Ok() ? X11ConnectionFd(sdl.window) : -1;
    const Uint32 wakeEvent = SDL_RegisterEvents(1);
    auto wakeLoop = [xConnection, wakeEvent, &wake] {
        if (xConnection >= 0) {
            wake.Post(Wake::ScreenChanged);
            return;
        }
        SDL_Event e{};
        e.type = wakeEvent;
        SDL_PushEvent(&e);
    };
    m.hooks.screenChanged = wakeLoop;
    ProgramThread program;
    program.Start(main, [&wake, wakeEvent] {
        SDL_Event e{};
        e.type = wakeEvent;
        SDL_PushEvent(&e);
        if (wake.Ok()) wake.Post(Wake::ProgramEnded);
    });

    WindowLoop loop(m, sdl.window, presenter, typed, TitleWatch(name, place.name), outsideProgram, xConnection, wake);
    while (!program.Ended()) {
        if (int code = signals.Take()) AnswerEndSignal(m, code - 128);
        loop.Turn();
    }
    int code = program.Join();
    m.hooks.screenChanged = nullptr;
    m.hooks.keyTaken = nullptr;
    presenter.Present(m, BlinkPhaseAt(NowNs(m)));
    audio.Close();
    if (code != 0) ReportFailure(name, m, program);
    ExplainRun(name, m, audio.WhyNone());
    return code;
}

}  // namespace pc::frontends
