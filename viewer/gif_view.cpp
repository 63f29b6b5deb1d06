/*
 * Takes one GIF from its list entry to the key press that ends its viewing. ViewGif names the
 * picture, lets PutGifOnScreen do the work, then waits for a key and returns to text mode.
 * PutGifOnScreen reads the header into the shared viewer state first, because the size test and
 * ChooseVideoMode both take the dimensions from there. A returned message means failure and
 * nullptr success; keyAfter matters only with a message.
 */
#include "viewer/gif_view.h"
#include "viewer/viewer_state.h"

#include <memory>
#include <new>

#include "platform/console.h"
#include "platform/dos.h"
#include "platform/keyboard.h"
#include "platform/program.h"
#include "platform/timer.h"
#include "viewer/ansi_display.h"
#include "viewer/error_tones.h"
#include "viewer/gif_reader.h"
#include "viewer/video_modes.h"

namespace viewer {

namespace {

GifViewState& gifView = viewerState.gifView;

constexpr int kHeapFull = 203;
constexpr uint32_t kTooLargePauseMs = 1200;

// Joins two header bytes, low byte first: 0x40 then 0x01 gives 0x0140, or 320.
uint16_t HeaderWord(size_t at) {
    return static_cast<uint16_t>(gifView.gifHeader[at] | gifView.gifHeader[at + 1] << 8);
}
uint16_t PictureWidth() { return HeaderWord(6); }
uint16_t PictureHeight() { return HeaderWord(8); }

// A function or cursor key is taken whole, so its scan code never reaches the caller's loop.
void WaitForKey() {
    if (pc::ReadKey() == 0) pc::ReadKey();
}

}  // namespace

GifViewState& GifView() { return gifView; }

// Picks the smallest listed mode that holds both dimensions, so 640 x 480 gets 0x101 but 640 x 481
// gets 0x103. Without VESA anything above 320 x 200 gets 0x12, whatever its size; the caller must
// have refused larger pictures.
bool ChooseVideoMode() {
    uint16_t w = PictureWidth(), h = PictureHeight();
    uint16_t mode;
    if (VesaPresent()) {
        if (w <= 320 && h <= 200) mode = 0x13;
        else if (w <= 640 && h <= 480) mode = 0x101;
        else if (w <= 800 && h <= 600) mode = 0x103;
        else if (w <= 1024 && h <= 768) mode = 0x105;
        else return false;
    } else {
        mode = w <= 320 && h <= 200 ? 0x13 : 0x12;
    }
    return SetVideoMode(mode);
}

const char* PutGifOnScreen(const std::string& entry, bool& keyAfter) {
    keyAfter = false;
    pc::ClearScreen();
    {
        pc::BlockFile file;
        if (pc::TryReset(file, entry) != 0) {
            pc::WriteLine(kFileNotFound);
            ErrorTones();
            return kFileNotFound;
        }
        size_t actual = 0;
        int readError = pc::TryBlockRead(file, gifView.gifHeader.data(), gifView.gifHeader.size(), actual);
        int closeError = pc::TryClose(file);
        if (readError != 0 || closeError != 0 || actual < gifView.gifHeader.size()) {
            // A header that cannot be read: the message and a key, as for a broken picture.
            GifReadFailure();
            keyAfter = true;
            return kGifReadFailureMessage;
        }
    }

    uint16_t w = PictureWidth(), h = PictureHeight();
    // Without VESA the limit is 640 x 480, the size of mode 0x12.
    bool fits = (w <= 640 && h <= 480) || (VesaPresent() && w <= 1024 && h <= 768);
    if (!fits) {
        constexpr const char* kTooLarge = "Cannot display the image";
        pc::WriteLine(kTooLarge);
        ErrorTones();
        pc::Delay(kTooLargePauseMs);
        return kTooLarge;
    }
    if (!ChooseVideoMode()) {
        constexpr const char* kNoMode = "Unable to set video mode";
        pc::WriteLine(kNoMode);
        ErrorTones();
        return kNoMode;
    }
    // Black until the picture's own colour table arrives.
    GifWork().paletteBuffer.fill(0);
    // Needs the mode already set: for a planar mode LoadPalette also works out the 16 colours to
    // draw with.
    LoadPalette(256);

    GifResult result;
    {
        // The nothrow form yields null when memory runs out, so the program ends with run-time
        // error 203 instead of an exception.
        std::unique_ptr<uint8_t[]> fileBuffer(new (std::nothrow) uint8_t[kGifFileBufferBytes]);
        if (!fileBuffer) pc::RunError(kHeapFull);
        result = DecodeGif(entry,
                           std::span<uint8_t, kGifFileBufferBytes>(fileBuffer.get(), kGifFileBufferBytes));
    }
    if (result != kGifOk) {
        GifReadFailure();
        keyAfter = true;
        return kGifReadFailureMessage;
    }
    return nullptr;
}

void ViewGif(const std::string& entry) {
    // The picture is named from its viewing to the key that ends it, also when the program ends
    // meanwhile.
    struct PictureOnScreen {
        explicit PictureOnScreen(const std::string& name) { pc::ShowingFile(name, {}, {}); }
        ~PictureOnScreen() { pc::ShowingNothing(); }
        PictureOnScreen(const PictureOnScreen&) = delete;
        PictureOnScreen& operator=(const PictureOnScreen&) = delete;
    } picture(entry);
    bool keyAfter = false;
    const char* failure = PutGifOnScreen(entry, keyAfter);
    // These failures return without a key wait; the picture's name is still cleared by the
    // destructor.
    if (failure && !keyAfter) return;
    WaitForKey();
    if (!failure) SetVideoMode(3);
}

}  // namespace viewer
