// The real window under a virtual X server: keys typed with xdotool must give the picture
// the harness gives for the same keys, pixel for pixel, placed as the window places it with
// the border round it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/frontends/headless/harness.h"
#include "platform/frontends/sdl/window_geometry.h"
#include "platform/machine/screen_render.h"
#include "tests/frontends/demo_program.h"
#include "tests/frontends/e2e_support.h"
#include "tests/support/file_size_limit.h"
#include "tools/gif_writer/gif_writer.h"

namespace pc::frontends {
namespace {

struct Step {
    std::string xdotool;  // what is typed, as xdotool commands
    std::string shot;     // the screenshot taken after it, or empty
};

// Runs the binary in a window under Xvfb with a desktop of the given size; gives its exit
// status. Screenshots land in dir.
int RunInWindow(const std::string& binary, const std::string& dir, const std::vector<Step>& steps,
                const std::string& ending, const std::string& desktop = "1024x768") {
    std::string name = binary.substr(binary.rfind('/') + 1);
    std::string script = "cd " + e2e::ShellQuoted(dir) + "\n" + e2e::ShellQuoted(binary) + " >out.txt 2>err.txt &\npid=$!\n" +
                         "id=$(xdotool search --sync --onlyvisible --name '^" + name + "( |$)' | head -1)\n" +
                         "xdotool windowfocus --sync $id\nsleep 0.5\n";
    for (const Step& s : steps) {
        script += s.xdotool + "\nsleep 1.5\n";
        if (!s.shot.empty()) script += "import -window $id " + s.shot + ".png\n";
    }
    script += ending + "\nwait $pid\necho $? >status.txt\n";
    e2e::WriteFile(dir + "/window.sh", script);
    // A display of its own for each run; the virtual server's default depth is too shallow.
    int status = e2e::Shell("timeout 120 xvfb-run -a -s '-screen 0 " + desktop + "x24' sh " + e2e::ShellQuoted(dir + "/window.sh") +
                            " >" + e2e::ShellQuoted(dir + "/xvfb.txt") + " 2>&1");
    if (status != 0) return -1000 - status;
    std::string code = e2e::Slurp(dir + "/status.txt");
    return code.empty() ? -1 : std::stoi(code);
}

// Compares the window's screenshot with the harness's picture, placed as the window places
// it with the border round it; gives the differing pixels. At a whole multiple every screen
// pixel of the canvas must be its canvas pixel. Otherwise the screen pixel under the centre
// of each picture pixel may mix that pixel with its neighbours: each channel must lie within
// theirs, which makes it the pixel itself where all around it are alike. Text cells whose
// attribute blinks (from the harness's attribute dump) may be in either phase in the window,
// so they and the pixels beside them are left out.
int CompareWithPicture(const e2e::Image& shot, const e2e::Image& picture, uint32_t border, std::string& note,
                       const std::string& attrDump = {}) {
    auto blinks = [&](int x, int y) {
        size_t at = static_cast<size_t>(y / 16) * 161 + static_cast<size_t>(x / 9) * 2;
        return at < attrDump.size() && std::string("89ABCDEF").find(attrDump[at]) != std::string::npos;
    };
    Canvas c = CanvasFor(picture.width, picture.height);
    Rect r = PlaceCanvas(c, shot.width, shot.height);
    auto canvasAt = [&](int x, int y) {
        int px = std::clamp(x, 0, c.width - 1) - c.borderX, py = std::clamp(y, 0, c.height - 1) - c.borderY;
        return px < 0 || py < 0 || px >= picture.width || py >= picture.height ? border : picture.At(px, py);
    };
    auto windowX = [&](double cx) { return r.x + static_cast<int>((cx + 0.5) * r.w / c.width); };
    auto windowY = [&](double cy) { return r.y + static_cast<int>((cy + 0.5) * r.h / c.height); };
    int differing = 0;
    auto differs = [&](int x, int y, uint32_t got, uint32_t want) {
        if (differing++ > 0) return;
        char text[112];
        std::snprintf(text, sizeof text, "first difference at canvas %d,%d: %06X in the window, %06X wanted", x, y, got,
                      want);
        note = text;
    };
    if (r.w % c.width == 0 && r.h % c.height == 0) {
        const int kx = r.w / c.width, ky = r.h / c.height;
        for (int y = 0; y < r.h; ++y)
            for (int x = 0; x < r.w; ++x)
                if (uint32_t want = canvasAt(x / kx, y / ky), got = shot.At(r.x + x, r.y + y);
                    got != want && !(!attrDump.empty() && blinks(x / kx - c.borderX, y / ky - c.borderY)))
                    differs(x / kx, y / ky, got, want);
    } else {
        for (int y = 0; y < picture.height; ++y) {
            for (int x = 0; x < picture.width; ++x) {
                const int cx = x + c.borderX, cy = y + c.borderY;
                const uint32_t got = shot.At(windowX(cx), windowY(cy));
                bool nearBlink = false, within = true;
                uint32_t lo = 0xFFFFFF, hi = 0;  // each channel's least and greatest around the pixel
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        nearBlink = nearBlink || (!attrDump.empty() && blinks(std::clamp(x + dx, 0, picture.width - 1),
                                                                               std::clamp(y + dy, 0, picture.height - 1)));
                        const uint32_t v = canvasAt(cx + dx, cy + dy);
                        for (uint32_t mask : {0xFF0000u, 0x00FF00u, 0x0000FFu}) {
                            lo = (lo & ~mask) | std::min(lo & mask, v & mask);
                            hi = (hi & ~mask) | std::max(hi & mask, v & mask);
                        }
                    }
                }
                for (uint32_t mask : {0xFF0000u, 0x00FF00u, 0x0000FFu})
                    within = within && (got & mask) >= (lo & mask) && (got & mask) <= (hi & mask);
                if (!within && !nearBlink) differs(cx, cy, got, picture.At(x, y));
            }
        }
    }
    if (shot.At(windowX(0), windowY(0)) != border) ++differing, note += " [border colour]";
    if (r.x > 0 && shot.At(0, shot.height / 2) != 0) ++differing, note += " [side bar]";
    if (r.y > 0 && shot.At(shot.width / 2, 0) != 0) ++differing, note += " [top bar]";
    return differing;
}

class WindowEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        std::string missing;
        if (!e2e::HaveTools({"xvfb-run", "xdotool", "import", "convert", "identify"}, missing))
            GTEST_SKIP() << missing << " is not installed";
        dir = e2e::TempFolder("window_e2e");
        ASSERT_FALSE(dir.empty());
    }
    std::string dir;
};

TEST_F(WindowEndToEnd, DemoShowsTheHarnessPicturesInTextAndGraphicsModes) {
    std::vector<Step> steps = {
        // xdotool types é by binding a spare key code for a moment; the delay keeps the
        // binding until the window has looked the key up.
        {"xdotool key F1 Up a alt+x ctrl+b shift+Tab Delete\nxdotool type --delay 300 'é'", "text"},
        {"xdotool key g", "graphics"},
        // A smaller, wider window: the picture keeps 4:3 with bars beside it.
        {"xdotool windowmove --sync $id 0 0 windowsize --sync $id 900 400", "resized"},
        {"xdotool key Escape", ""},
    };
    int status = RunInWindow(DEMO_PATH, dir, steps, "xdotool key Escape");
    ASSERT_EQ(status, 0) << e2e::Slurp(dir + "/err.txt") << e2e::Slurp(dir + "/xvfb.txt");
    EXPECT_EQ(e2e::Slurp(dir + "/EXITED.TXT"), "exit chain ran\r\n");
    // With or without a sound device, a start says nothing.
    EXPECT_EQ(e2e::Slurp(dir + "/err.txt"), "");

    headless::HarnessOptions options;
    options.directory = dir;
    options.textFile = dir + "/harness.txt";
    options.hasAudio = options.hasAdlib = false;
    options.script = "F1 Up a Alt+X Ctrl+B ShiftTab Del \"é\" snap:htext g snap:hgraphics Esc Esc";
    std::string error;
    headless::RunHeadless(options, &demo::FrontEndDemoMain, error);
    ASSERT_EQ(error, "");

    const uint32_t blue = 0x0000AA;  // the demo's border, DAC entry 1
    struct Pair {
        const char* window;
        const char* harness;
    };
    for (Pair p : {Pair{"text", "htext"}, Pair{"graphics", "hgraphics"}, Pair{"resized", "hgraphics"}}) {
        e2e::Image shot, picture;
        ASSERT_TRUE(e2e::LoadImage(dir + "/" + p.window + ".png", shot)) << p.window;
        ASSERT_TRUE(e2e::LoadImage(dir + "/" + p.harness + ".png", picture)) << p.harness;
        std::string note;
        EXPECT_EQ(CompareWithPicture(shot, picture, blue, note), 0) << p.window << ": " << note;
    }
}

TEST_F(WindowEndToEnd, EndingBySignalRunsTheExitChainAndAnErrorIsReportedOnStandardError) {
    // An end signal is an end request: the exit chain runs and the status tells the signal.
    for (auto [signal, status] : {std::pair{"TERM", 143}, std::pair{"HUP", 129}}) {
        std::string signalDir = e2e::TempFolder(std::string("window_e2e_") + signal);
        EXPECT_EQ(RunInWindow(DEMO_PATH, signalDir, {}, std::string("kill -") + signal + " $pid"), status) << signal;
        EXPECT_EQ(e2e::Slurp(signalDir + "/EXITED.TXT"), "exit chain ran\r\n") << signal;
    }

    std::string errorDir = e2e::TempFolder("window_e2e_error");
    ASSERT_EQ(RunInWindow(DEMO_PATH, errorDir, {}, "xdotool key e"), 201);
    std::string err = e2e::Slurp(errorDir + "/err.txt");
    EXPECT_NE(err.find("frontend_demo: Runtime error 201 at "), std::string::npos) << err;
    EXPECT_EQ(e2e::Slurp(errorDir + "/EXITED.TXT"), "exit chain ran\r\n");
}

#ifdef MORVANTI_PATH
TEST_F(WindowEndToEnd, ViewerShowsTheHarnessPictureOfItsMainScreen) {
    std::string text;
    // A piece of the mask the viewer starts on, whatever else the runs leave in the folder.
    e2e::WriteFile(dir + "/ART.ZEN", "art\r\n");
    e2e::Shell(std::string(PCRUN_PATH) + " --no-audio -C " + e2e::ShellQuoted(dir) + " -k 'n snap:hmain' --text " +
               e2e::ShellQuoted(dir + "/pcrun.txt") + " morvanti >/dev/null 2>&1");
    if (e2e::Slurp(dir + "/hmain.txt").find("MORVANTI") == std::string::npos &&
        e2e::Slurp(dir + "/pcrun.txt").find("MORVANTI") == std::string::npos)
        GTEST_SKIP() << "the viewer does not show its banner yet";
    int status = RunInWindow(MORVANTI_PATH, dir, {{"xdotool key n\nsleep 2", "main"},
                                                  {"xdotool getwindowname $id >title.txt", ""}},
                             "xdotool key Escape\nsleep 3\nkill -TERM $pid");
    EXPECT_EQ(status, 0) << e2e::Slurp(dir + "/err.txt");
    // The title names the program and its place, the directory it runs in.
    EXPECT_EQ(e2e::Slurp(dir + "/title.txt"), "morvanti \u2014 " + dir.substr(dir.rfind('/') + 1) + "\n");
    e2e::Image shot, picture;
    ASSERT_TRUE(e2e::LoadImage(dir + "/main.png", shot));
    ASSERT_TRUE(e2e::LoadImage(dir + "/hmain.png", picture));
    std::string note;
    EXPECT_EQ(CompareWithPicture(shot, picture, 0x000000, note, e2e::Slurp(dir + "/hmain.attr")), 0) << note;
}

// A GIF whose colours the test knows: palette entry i is (i, 255 - i, 7i), and entry 0, the
// colour the border shows, (0x40, 0x80, 0xC0): 0x4182C3 through the DAC's six bits.
constexpr uint32_t kGifBorder = 0x4182C3;

bool WriteGif(const std::string& path, int width, int height, const std::function<uint8_t(int, int)>& index) {
    gif_writer::Gif gif;
    gif.width = width;
    gif.height = height;
    for (int i = 0; i < 256; ++i)
        gif.globalTable.push_back({static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 7)});
    gif.globalTable[0] = {0x40, 0x80, 0xC0};
    gif_writer::Image image;
    image.width = width;
    image.height = height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.pixels.push_back(index(x, y));
    gif.blocks.push_back(image);
    return gif_writer::WriteFile(path, gif_writer::Encode(gif));
}

// The viewer opening the only picture of dir, and the picture pcrun shows for it. The mask GIF
// lists the picture first, whatever else the runs leave in the folder.
const Step kOpenTheGif = {"xdotool key n\nsleep 1\nxdotool key F2 g i f Return\nsleep 2", "gif"};
const char* const kLeaveTheGif = "xdotool key space\nsleep 1\nxdotool key Escape\nsleep 3\nkill -TERM $pid";

bool HarnessPictureOfTheGif(const std::string& dir, e2e::Image& picture, std::string& pcrunOut) {
    e2e::Shell(std::string(PCRUN_PATH) + " --no-audio -C " + e2e::ShellQuoted(dir) +
                   " -k 'n F2 G I F Enter +1000 snap:hgif Space Esc' --text " + e2e::ShellQuoted(dir + "/pcrun.txt") +
                   " morvanti 2>&1",
               &pcrunOut);
    return e2e::LoadImage(dir + "/hgif.png", picture);
}

// The viewer's largest mode, 1024x768, on a desktop with room for it: the window opens large
// enough to show the picture 1:1, and the screenshot holds pcrun's picture pixel for pixel.
TEST_F(WindowEndToEnd, ViewerShowsA1024By768PictureAtItsSize) {
    // One-pixel stripes and a diagonal: any scaling or blending breaks them.
    ASSERT_TRUE(WriteGif(dir + "/BIG.GIF", 1024, 768, [](int x, int y) {
        return static_cast<uint8_t>(x == y ? 255 : ((x ^ y) & 1) ? (x * 3 + y) & 0x7F : 128 + (y & 0x7F));
    }));
    const uint32_t border = kGifBorder;

    std::string pcrunOut;
    e2e::Image picture;
    ASSERT_TRUE(HarnessPictureOfTheGif(dir, picture, pcrunOut)) << pcrunOut;
    ASSERT_EQ(picture.width, 1024) << "pcrun shows the picture in its 1024x768 mode";

    int status = RunInWindow(MORVANTI_PATH, dir, {kOpenTheGif}, kLeaveTheGif, "1280x1024");
    EXPECT_EQ(status, 0) << e2e::Slurp(dir + "/err.txt");
    e2e::Image shot;
    ASSERT_TRUE(e2e::LoadImage(dir + "/gif.png", shot));
    Canvas c = CanvasFor(1024, 768);
    ASSERT_GE(shot.width, c.width) << "the window has room for the picture and its border";
    ASSERT_GE(shot.height, c.height);
    int left = (shot.width - c.width) / 2 + c.borderX, top = (shot.height - c.height) / 2 + c.borderY;
    int differing = 0;
    std::string note;
    for (int y = 0; y < 768; ++y)
        for (int x = 0; x < 1024; ++x)
            if (shot.At(left + x, top + y) != picture.At(x, y) && differing++ == 0)
                note = "first at " + std::to_string(x) + "," + std::to_string(y);
    EXPECT_EQ(differing, 0) << note;
    // The border band round it, then black bars to the window's edges.
    EXPECT_EQ(shot.At(left - 1, top + 100), border);
    EXPECT_EQ(shot.At(left + 1024, top - 1), border);
    EXPECT_EQ(shot.height, c.height) << "a window as high as the canvas";
    EXPECT_EQ(shot.width * 3, shot.height * 4) << "and 4:3";
    EXPECT_EQ(shot.At(0, shot.height / 2), 0u);
}

// A 640x480 picture in the window made for 1024x768 fills it from top to bottom, still 4:3,
// with soft edges between its pixels; at twice its size each pixel is a 2x2 block again.
TEST_F(WindowEndToEnd, ViewerFillsTheWindowWithA640By480Picture) {
    // Blocks of 20x20 in 255 colours, none the border's.
    ASSERT_TRUE(WriteGif(dir + "/VGA.GIF", 640, 480,
                         [](int x, int y) { return static_cast<uint8_t>(1 + (x / 20 + y / 20 * 32) % 255); }));
    std::string pcrunOut;
    e2e::Image picture;
    ASSERT_TRUE(HarnessPictureOfTheGif(dir, picture, pcrunOut)) << pcrunOut;
    ASSERT_EQ(picture.width, 640) << "pcrun shows the picture in a 640x480 mode";

    std::vector<Step> steps = {kOpenTheGif, {"xdotool windowmove --sync $id 0 0 windowsize --sync $id 1312 1000", "double"}};
    int status = RunInWindow(MORVANTI_PATH, dir, steps, kLeaveTheGif, "1400x1050");
    EXPECT_EQ(status, 0) << e2e::Slurp(dir + "/err.txt");
    e2e::Image shot, doubled;
    ASSERT_TRUE(e2e::LoadImage(dir + "/gif.png", shot));
    ASSERT_TRUE(e2e::LoadImage(dir + "/double.png", doubled));
    ASSERT_EQ(shot.width, 1064);
    ASSERT_EQ(shot.height, 798);

    std::string note;
    EXPECT_EQ(CompareWithPicture(shot, picture, kGifBorder, note), 0) << note;
    // The border band touches the top and the bottom of the window; black only beside it.
    const int middle = shot.width / 2;
    EXPECT_EQ(shot.At(middle, 0), kGifBorder);
    EXPECT_EQ(shot.At(middle, shot.height - 1), kGifBorder);
    EXPECT_EQ(shot.At(0, shot.height / 2), 0u);
    EXPECT_EQ(shot.At(shot.width - 1, shot.height / 2), 0u);
    // The picture itself, measured on the screen: 480 rows grown to the window's height less
    // the border band, and 4:3.
    int left = 0, right = shot.width - 1, top = 0, bottom = shot.height - 1;
    while (left < right && (shot.At(left, shot.height / 2) == 0 || shot.At(left, shot.height / 2) == kGifBorder)) ++left;
    while (right > left && (shot.At(right, shot.height / 2) == 0 || shot.At(right, shot.height / 2) == kGifBorder)) --right;
    while (top < bottom && shot.At(middle, top) == kGifBorder) ++top;
    while (bottom > top && shot.At(middle, bottom) == kGifBorder) --bottom;
    const int width = right - left + 1, height = bottom - top + 1;
    EXPECT_NEAR(height, 480 * 798 / 500, 2);
    EXPECT_NEAR(width * 3, height * 4, 8) << width << "x" << height;
    // Soft edges: screen pixels of colours the picture does not have, one or two at each of
    // the 33 edges a row crosses (the blocks' and the border's).
    std::set<uint32_t> colours(picture.pixels.begin(), picture.pixels.end());
    int mixed = 0;
    for (int x = 0; x < shot.width; ++x) {
        uint32_t v = shot.At(x, shot.height / 2 + 13);
        mixed += v != 0 && v != kGifBorder && !colours.count(v);
    }
    EXPECT_GT(mixed, 0) << "a smooth step, not the nearest pixel";
    EXPECT_LE(mixed, 2 * 33);

    ASSERT_EQ(doubled.width, 1312);
    ASSERT_EQ(doubled.height, 1000);
    EXPECT_EQ(CompareWithPicture(doubled, picture, kGifBorder, note), 0) << "twice over, pixel-exact: " << note;
}
#endif

#ifdef MORVANTI_PATH
TEST_F(WindowEndToEnd, TheViewerWaitsForAProgramThatNeverEndsAndItsWindowIsUsableAfterIt) {
    // The RIP viewer notes its number and runs until it is ended; for the harness's picture
    // of the same keys one that ends at once.
    auto pack = [](const std::string& at, const std::string& ripViewer) {
        for (const char* name : {"F01.ZEN", "F02.ZEN", "F03.ZEN"}) e2e::WriteFile(at + "/" + name, "art\r\n");
        e2e::WriteFile(at + "/A.RIP", "!|rip");
        e2e::WriteFile(at + "/VECTORIX.EXE", "#!/bin/sh\n" + ripViewer + "\n");
        chmod((at + "/VECTORIX.EXE").c_str(), 0755);
    };
    pack(dir, "echo $$ > running.txt\nwhile :; do sleep 0.1; done");
    std::string harnessDir = e2e::TempFolder("window_e2e_harness");
    pack(harnessDir, "exit 0");
    e2e::Shell(std::string(PCRUN_PATH) + " --no-audio -C " + e2e::ShellQuoted(harnessDir) +
               " -k 'n Down Down Down Enter Up snap:hafter' --text " + e2e::ShellQuoted(harnessDir + "/end.txt") +
               " morvanti >/dev/null 2>&1");
    std::vector<Step> steps = {
        {"xdotool key n\nsleep 2\nxdotool key Down Down Down Return\n"
         "while [ ! -s running.txt ]; do sleep 0.1; done",
         ""},
        {"xdotool key Down Escape", ""},  // typed while it runs: not the viewer's keys
        {"kill -0 $pid && echo waiting >waited.txt\nkill $(cat running.txt)", ""},
        {"xdotool key Up", "after"},
    };
    int status = RunInWindow(MORVANTI_PATH, dir, steps, "xdotool key Escape");
    EXPECT_EQ(status, 0) << e2e::Slurp(dir + "/err.txt") << e2e::Slurp(dir + "/xvfb.txt");
    EXPECT_EQ(e2e::Slurp(dir + "/waited.txt"), "waiting\n") << "the viewer waited for the program";
    e2e::Image shot, picture;
    ASSERT_TRUE(e2e::LoadImage(dir + "/after.png", shot));
    ASSERT_TRUE(e2e::LoadImage(harnessDir + "/hafter.png", picture));
    std::string note;
    EXPECT_EQ(CompareWithPicture(shot, picture, 0x000000, note, e2e::Slurp(harnessDir + "/hafter.attr")), 0) << note;
}
#endif

#ifdef APPGEN_PATH
TEST_F(WindowEndToEnd, GeneratorShowsTheHarnessPictureOfItsMenu) {
    // F1 is no menu key: the snap is of the menu as the sweep left it.
    e2e::Shell(std::string(PCRUN_PATH) + " --no-audio -C " + e2e::ShellQuoted(dir) + " -k 'Space F1 snap:hmenu Esc' --text " +
               e2e::ShellQuoted(dir + "/pcrun.txt") + " appgen >/dev/null 2>&1");
    // The title, the fades and the sweep take about six seconds without a key.
    int status = RunInWindow(APPGEN_PATH, dir, {{"sleep 6", "menu"}}, "xdotool key Escape");
    EXPECT_EQ(status, 0) << e2e::Slurp(dir + "/err.txt");
    e2e::Image shot, picture;
    ASSERT_TRUE(e2e::LoadImage(dir + "/menu.png", shot));
    ASSERT_TRUE(e2e::LoadImage(dir + "/hmenu.png", picture));
    std::string note;
    EXPECT_EQ(CompareWithPicture(shot, picture, 0x000000, note, e2e::Slurp(dir + "/hmenu.attr")), 0) << note;
}
#endif

#if defined(MORVANTI_PATH) && defined(APPGEN_PATH)
// Under a file size limit of 16 MiB, below the 64 MiB the sound library's shared memory takes,
// each program opens its window and runs without sound, as without a sound device: the
// harness's pictures without one, its own end, and on standard error only the viewer's line on
// the missing device.
TEST_F(WindowEndToEnd, BothProgramsStartUnderSixteenMebibytesWithoutSound) {
    struct Case {
        const char* name;
        const char* binary;
        const char* harnessKeys;  // the harness snaps "h" and the step's shot
        Step step;
        const char* ending;
    } cases[] = {
        {"morvanti", MORVANTI_PATH, "snap:hdevices n Esc", {"sleep 1", "devices"},
         "xdotool key n\nsleep 2\nxdotool key Escape\nsleep 3\nkill -TERM $pid"},
        {"appgen", APPGEN_PATH, "Space F1 snap:hmenu Esc", {"sleep 6", "menu"}, "xdotool key Escape"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string run = e2e::TempFolder(std::string("window_limit_") + c.name);
        e2e::Shell(std::string(PCRUN_PATH) + " --no-audio -C " + e2e::ShellQuoted(run) + " -k '" + c.harnessKeys +
                   "' --text " + e2e::ShellQuoted(run + "/pcrun.txt") + " " + c.name + " >/dev/null 2>&1");
        // The window is found by the program's name, so the limit comes from a script of that name.
        ASSERT_EQ(mkdir((run + "/limited").c_str(), 0755), 0);
        std::string launcher = run + "/limited/" + c.name;
        e2e::WriteFile(launcher, std::string("#!/bin/sh\nexec env ") + test_support::kSharedMemorySoundDriver + " " +
                                     test_support::UnderFileSizeLimit(16u << 20) + e2e::ShellQuoted(c.binary) + " \"$@\"\n");
        ASSERT_EQ(chmod(launcher.c_str(), 0755), 0);
        EXPECT_EQ(RunInWindow(launcher, run, {c.step}, c.ending), 0) << e2e::Slurp(run + "/xvfb.txt");
        // The viewer's one line says why its device menu offered no sound; the generator says nothing.
        std::string err = e2e::Slurp(run + "/err.txt");
        if (c.binary == std::string(MORVANTI_PATH)) {
            EXPECT_EQ(err.rfind("morvanti: no sound device could be opened (", 0), 0u) << err;
            EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        } else {
            EXPECT_EQ(err, "");
        }
        e2e::Image shot, picture;
        ASSERT_TRUE(e2e::LoadImage(run + "/" + c.step.shot + ".png", shot));
        ASSERT_TRUE(e2e::LoadImage(run + "/h" + c.step.shot + ".png", picture));
        std::string note;
        EXPECT_EQ(CompareWithPicture(shot, picture, 0x000000, note, e2e::Slurp(run + "/h" + c.step.shot + ".attr")), 0)
            << note;
    }
}
#endif

}  // namespace
}  // namespace pc::frontends
