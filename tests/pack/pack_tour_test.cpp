// A visitor's tour of the whole demo pack through pcrun: every file opened from the list under
// each extension mask, every picture in the mode its size gives, with and without the VBE, and
// the RIP sketch handed to a VECTORIX.EXE of our own.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/pcrun.h"
#include "tests/support/scratch_directory.h"

namespace {

namespace fs = std::filesystem;

using test_support::Slurp;
using test_support::Lines;

std::string Extension(const std::string& name) {
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? "" : name.substr(dot + 1);
}

// The mode each picture must get, by its size: with the VBE and without ("" when the viewer
// refuses it with its message).
struct Picture {
    const char* name;
    const char* withVbe;
    const char* withoutVbe;
};
const Picture kPictures[] = {
    {"AURORA.GIF", "101", "12"},  // 640x480
    {"DUNES.GIF", "13", "13"},    // 320x200
    {"GIANT.GIF", "", ""},        // 1280x1024
    {"MOON.GIF", "101", "12"},    // 640x480, two colours
    {"NEBULA.GIF", "103", ""},    // 800x600
    {"SPHERES.GIF", "13", "13"},  // 320x200, the first version of the format
    {"SPIRAL.GIF", "105", ""},    // 1024x768
};

class PackTour : public ::testing::Test {
protected:
    void SetUp() override {
        // A copy of the pack the build made, so that the list file and the RIP viewer stay out
        // of it. The viewer stands in for a real RIP viewer: it notes what it was given.
        const fs::path source = fs::path(DEMO_PACK_DIR);
        for (const auto& entry : fs::directory_iterator(source)) {
            std::string name = entry.path().filename().string();
            if (!entry.is_regular_file() || name[0] == '.' || name == "ZENTO.TMP" || name.find(".part") != std::string::npos)
                continue;
            fs::copy_file(entry.path(), fs::path(pack.Path()) / name);
            files.push_back(name);
        }
        std::sort(files.begin(), files.end());
        fs::path rip = fs::path(pack.Path()) / "VECTORIX.EXE";
        std::ofstream(rip) << "#!/bin/sh\necho \"$1\" >> \"" << out.Path() << "/shown\"\n";
        chmod(rip.c_str(), 0755);
    }

    // Runs pcrun on the copy; the log is in events, the last screen in screen.
    int Run(const std::string& script, const std::string& options = "") {
        int status = test_support::RunPcrun({"morvanti", pack.Path(), script, out.Path(), options, "", 120});
        events = Lines(Slurp(out.Path() + "/run.log"));
        screen = Slurp(out.Path() + "/end.txt");
        return status;
    }

    std::vector<std::string> Named(const std::string& extension) const {
        std::vector<std::string> found;
        for (const std::string& f : files)
            if (Extension(f) == extension) found.push_back(f);
        return found;
    }

    // Opens each entry of the list in turn: a key after each one that waits for a key, then Down.
    static std::string OpenAll(const std::vector<std::string>& entries) {
        std::string script;
        for (const std::string& e : entries) {
            script += " Enter";
            if (Extension(e) != "RIP" && e != "GIANT.GIF") script += " Space";
            script += " Down";
        }
        return script;
    }

    // The pictures only: the list of the start, where the .ZEN files come first.
    std::string PictureScript() const {
        std::string script = "N";
        for (size_t i = 0; i < Named("ZEN").size(); ++i) script += " Down";
        return script;
    }

    // The event after the first opening of a file that is a mode set, or "" when the next
    // file is opened first.
    std::string ModeAfterOpening(const std::string& name) const {
        auto at = std::find_if(events.begin(), events.end(),
                               [&](const std::string& e) { return e.find(" file open " + name) != std::string::npos; });
        if (at == events.end()) return "not opened";
        for (++at; at != events.end(); ++at) {
            size_t mode = at->find(" mode ");
            if (mode != std::string::npos) return at->substr(mode + 6);
            if (at->find(" file open ") != std::string::npos && at->find(name) == std::string::npos) return "";
        }
        return "";
    }

    ScratchDirectory pack, out;
    std::vector<std::string> files, events;
    std::string screen;
};

TEST_F(PackTour, EveryFileOpensFromTheListAndTheViewerEndsCleanly) {
    // Each text kind gets the list to itself through F2, the pictures and the sketch come after
    // the .ZEN files.
    std::set<std::string> kinds;
    for (const std::string& f : files)
        if (Extension(f) != "GIF" && Extension(f) != "RIP" && Extension(f) != "MOD") kinds.insert(Extension(f));
    ASSERT_TRUE(kinds.count("ZEN"));
    std::string script = "N";
    script.append(OpenAll(Named("ZEN"))).append(OpenAll(Named("GIF"))).append(OpenAll(Named("RIP")));
    for (const std::string& kind : kinds)
        if (kind != "ZEN") script.append(" F2 \"").append(kind).append("\"").append(OpenAll(Named(kind)));
    script += " Esc";

    EXPECT_EQ(Run(script), 0) << Slurp(out.Path() + "/stderr");
    ASSERT_FALSE(events.empty());
    EXPECT_NE(events.back().find(" exit 0"), std::string::npos) << events.back();
    EXPECT_EQ(screen.find("Runtime error"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("Error while reading GIF file"), std::string::npos) << screen;

    std::map<std::string, int> opened;
    for (const std::string& e : events) {
        size_t at = e.find(" file open ");
        if (at == std::string::npos) continue;
        std::string name = e.substr(at + 11);
        EXPECT_EQ(name.find(" error"), std::string::npos) << e;
        ++opened[name];
    }
    for (const std::string& f : files) {
        if (Extension(f) == "RIP") continue;  // the outside viewer opens it
        EXPECT_GT(opened[f], 0) << f << " was never opened";
    }
    EXPECT_EQ(Slurp(out.Path() + "/shown"), "SKETCH.RIP\n") << "VECTORIX.EXE gets the sketch's name";
    // A piece in iCE colours turns the blink off for its showing, and on again before the
    // next file opens.
    int iceShowings = 0;
    bool blinkOff = false;
    for (const std::string& e : events) {
        if (e.find(" blink ") != std::string::npos) {
            bool off = e.find(" blink off") != std::string::npos;
            EXPECT_NE(off, blinkOff) << e;
            blinkOff = off;
            iceShowings += off;
        }
        EXPECT_FALSE(blinkOff && e.find(" file open ") != std::string::npos) << e << " with the blink off";
    }
    EXPECT_GE(iceShowings, 1);
    EXPECT_FALSE(blinkOff);
    EXPECT_FALSE(fs::exists(fs::path(pack.Path()) / "ZENTO.TMP")) << "the list file is removed at the end";
}

TEST_F(PackTour, EachPictureGetsTheModeItsSizeGives) {
    std::vector<std::string> gifs = Named("GIF");
    ASSERT_EQ(gifs.size(), std::size(kPictures)) << "a picture without an expected mode, or one missing";
    for (bool vbe : {true, false}) {
        SCOPED_TRACE(vbe ? "with the VBE" : "without the VBE");
        EXPECT_EQ(Run(PictureScript() + OpenAll(gifs) + " Esc", vbe ? "" : "--no-vesa"), 0);
        std::map<std::string, long> openedAt;
        for (const Picture& p : kPictures) {
            EXPECT_EQ(ModeAfterOpening(p.name), vbe ? p.withVbe : p.withoutVbe) << p.name;
            for (const std::string& e : events)
                if (e.find(" file open " + std::string(p.name)) != std::string::npos && !openedAt.count(p.name))
                    openedAt[p.name] = std::stol(e);
        }
        // A refused picture's message stands on the screen for 1.2 s: end a run with the same
        // keys in the middle of that wait and look at it.
        for (size_t i = 0; i < std::size(kPictures); ++i) {
            const Picture& p = kPictures[i];
            if (*(vbe ? p.withVbe : p.withoutVbe)) continue;
            SCOPED_TRACE(p.name);
            std::vector<std::string> before(gifs.begin(), gifs.begin() + static_cast<long>(i));
            Run(PictureScript() + OpenAll(before) + " Enter",
                (vbe ? "" : "--no-vesa ") + std::string(" --limit ") + std::to_string(openedAt[p.name] + 600));
            EXPECT_EQ(screen.rfind("Cannot display the image", 0), 0u) << screen;
        }
    }
}

}  // namespace
