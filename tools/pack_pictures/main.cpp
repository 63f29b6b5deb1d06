// pack_pictures DIR: draws the pack's GIF pictures into DIR.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tools/gif_writer/gif_writer.h"
#include "tools/pack_pictures/quantiser.h"
#include "tools/pack_pictures/scenes.h"

namespace {

using namespace packpictures;

struct Plan {
    const char* name;
    Picture (*draw)();
    bool interlaced = false;  // drawn in four passes, so that the whole picture shows early and sharpens
    int colours = 256;
    const char* signature = "GIF89a";
    std::vector<gif_writer::Rgb> table = {};  // a fixed table; empty: made from the picture
};

// One picture for each graphics mode the viewer picks, one too large for any of them, and the
// older and smaller kinds of file: the first version of the format, a table of 16 colours and
// one of 2.
const Plan kPlans[] = {
    {"DUNES.GIF", DrawDunes},
    {"AURORA.GIF", DrawAurora, true},
    {"NEBULA.GIF", DrawNebula},
    {"SPIRAL.GIF", DrawSpiral},
    {"GIANT.GIF", DrawGiant, false, 8},
    {"SPHERES.GIF", DrawSpheres, false, 16, "GIF87a"},
    {"MOON.GIF", DrawMoon, false, 2, "GIF89a", {{0, 0, 0}, {216, 228, 252}}},
};

bool Write(const std::filesystem::path& dir, const Plan& plan) {
    Picture picture = plan.draw();
    IndexedPicture indexed;
    if (plan.table.empty()) {
        indexed = Quantise(picture, plan.colours);
    } else {
        indexed.palette = plan.table;
        indexed.indices = Diffuse(picture, plan.table);
    }
    gif_writer::Gif gif;
    gif.signature = plan.signature;
    gif.width = static_cast<uint16_t>(picture.width);
    gif.height = static_cast<uint16_t>(picture.height);
    gif.globalTable = indexed.palette;
    gif_writer::Image image;
    image.width = gif.width;
    image.height = gif.height;
    image.interlaced = plan.interlaced;
    image.pixels = std::move(indexed.indices);
    gif.blocks.push_back(std::move(image));
    gif_writer::Bytes bytes = gif_writer::Encode(gif);

    // Several build trees may write the same file at once: each writes its own copy and
    // renames it into place.
    std::filesystem::path target = dir / plan.name;
    std::string part = target.string() + "." + std::to_string(getpid()) + ".part";
    if (!gif_writer::WriteFile(part, bytes)) {
        std::fprintf(stderr, "%s: cannot be written\n", part.c_str());
        std::remove(part.c_str());
        return false;
    }
    std::error_code ec;
    std::filesystem::rename(part, target, ec);
    if (ec) {
        std::fprintf(stderr, "%s: %s\n", target.c_str(), ec.message().c_str());
        std::remove(part.c_str());
        return false;
    }
    std::printf("%s: %dx%d, %zu colours%s, %zu bytes\n", target.c_str(), picture.width, picture.height,
                indexed.palette.size(), plan.interlaced ? ", interlaced" : "", bytes.size());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: pack_pictures DIR\n");
        return 2;
    }
    for (const Plan& plan : kPlans) {
        if (!Write(argv[1], plan)) return 1;
    }
    return 0;
}
